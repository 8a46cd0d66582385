#include "platform/terminal/console_report.h"

#include <unistd.h>

#include <string>

#include "platform/screen/cp437.h"
#include "platform/screen/local_console.h"
#include "platform/terminal/terminal_display.h"

namespace platform {
namespace {

void WriteStderr(std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = write(STDERR_FILENO, bytes.data(), bytes.size());
    if (n <= 0) return;  // nobody reads it: nothing more to be done
    bytes.remove_prefix(static_cast<size_t>(n));
  }
}

}  // namespace

void ConsoleReport(std::string_view text) {
  LocalConsole& console = Console();
  console.WriteText(text);
  console.WriteLineEnd();
  // Before the display starts, the console's lines reach standard error already.
  if (!DisplayStarted() || !StderrTakesReports()) return;
  std::string line;
  for (char ch : text) {
    auto code = static_cast<uint8_t>(ch);
    if (code >= 32 && code < 127)
      line += ch;
    else
      line += Cp437Utf8(code);
  }
  WriteStderr(line + "\n");
}

}  // namespace platform
