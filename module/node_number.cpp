#include "module/node_number.h"

#include <string>

#include "module/module_state.h"
#include "platform/process/process_exit.h"
#include "platform/screen/local_console.h"

namespace module {

namespace {

constexpr size_t kNodeDigits = 3;

[[noreturn]] void Refuse(const char* message) {
  platform::LocalConsole& console = platform::Console();
  console.WriteText(message);
  console.WriteLineEnd();
  platform::NoteEndReason(message);
  platform::EndProcess(1);
}

}  // namespace

void ReadNodeNumber(int argc, char** argv) {
  std::string argument = argc > 1 ? argv[1] : "";
  if (argument.empty()) Refuse("Did not specify node number!");
  // A leading zero would name a second drop file for the same node ("01" and "1").
  if (argument[0] == '0') Refuse("Did not specify node number properly!");
  for (char c : argument)
    if (c < '0' || c > '9') Refuse("Did not specify node number properly!");
  // Hosts that pass more digits have always been cut to the first three.
  TheModule().NodeNumber = argument.substr(0, kNodeDigits);
}

}  // namespace module
