#include "platform/terminal/fatal_io.h"

#include <cerrno>
#include <string>

#include "platform/process/dos_files.h"
#include "platform/process/process_exit.h"
#include "platform/screen/local_console.h"
#include "platform/terminal/console_report.h"

namespace platform {
namespace {

[[noreturn]] void Report(int code, std::string_view file, std::string_view cause) {
  LocalConsole& console = Console();
  console.WriteLineEnd();
  if (!cause.empty()) ConsoleReport(cause);
  std::string report = "Runtime error: I/O error " + std::to_string(code) + " (" +
                       DosErrorText(code) + ") on " + std::string(file);
  ConsoleReport(report);
  NoteEndReason("I/O error " + std::to_string(code) + " on " + std::string(file));
  EndProcess(code);
}

}  // namespace

void FatalIoError(int code, std::string_view file) {
  Report(code, file, "");
}

void FatalOpenError(int err, FileOp op, std::string_view file) {
  if (err == ELOOP)
    FatalRefusal(file, std::string(file) + " is a symbolic link: refused, it is not followed");
  Report(DosErrorFromErrno(err, op), file, "");
}

void FatalRefusal(std::string_view file, std::string_view cause) {
  Report(kAccessDenied, file, cause);
}

}  // namespace platform
