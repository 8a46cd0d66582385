#include "platform/terminal/console_report.h"

#include <string>

#include "platform/screen/cp437.h"
#include "platform/screen/local_console.h"
#include "platform/terminal/line_echo.h"
#include "platform/terminal/terminal_display.h"

namespace platform {

void ConsoleReport(std::string_view text) {
  LocalConsole& console = Console();
  console.WriteText(text);
  console.WriteLineEnd();
  // Before the display starts, the console's lines reach standard error already.
  if (!DisplayStarted() || !StderrApart()) return;
  std::string line;
  for (char ch : text) line += Cp437Utf8(static_cast<uint8_t>(ch));
  WriteStderr(line + "\n");
}

}  // namespace platform
