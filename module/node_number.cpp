#include "module/node_number.h"

#include <string>

#include "module/module_state.h"
#include "platform/process/process_exit.h"
#include "platform/screen/local_console.h"

namespace {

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
  for (char c : argument)
    if (c < '1' || c > '9') Refuse("Did not specify node number properly!");
  Module().NodeNumber = argument.substr(0, 3);
}
