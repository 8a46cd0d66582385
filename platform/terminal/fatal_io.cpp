#include "platform/terminal/fatal_io.h"

#include <cerrno>
#include <cstring>
#include <new>
#include <string>

#include "platform/process/dos_files.h"
#include "platform/process/process_exit.h"
#include "platform/screen/local_console.h"
#include "platform/terminal/console_report.h"

namespace platform {

int ReportIoError(int code, std::string_view file, std::string_view cause) {
  LocalConsole& console = Console();
  console.WriteLineEnd();
  std::string what(file);
  if (!cause.empty()) what += ": " + std::string(cause);
  ConsoleReport("Runtime error: I/O error " + std::to_string(code) + " (" + DosErrorText(code) +
                ") on " + what);
  NoteEndReason("I/O error " + std::to_string(code) + " on " + what);
  return code;
}

void FatalIoError(int code, std::string_view file, std::string_view cause) {
  EndProcess(ReportIoError(code, file, cause));
}

void FatalFileError(int err, FileOp op, std::string_view file) {
  FatalIoError(DosErrorFromErrno(err, op), file, strerror(err));
}

void FatalOpenError(int err, FileOp op, std::string_view file) {
  if (err == ELOOP)
    FatalRefusal(file, std::string(file) + " is a symbolic link: refused, it is not followed");
  FatalFileError(err, op, file);
}

void FatalRefusal(std::string_view file, std::string_view cause) {
  Console().WriteLineEnd();
  ConsoleReport(cause);
  FatalIoError(kAccessDenied, file);
}

void EndInOrderOnAllocationFailure(const std::function<void()>& body) {
  try {
    body();
  } catch (const std::bad_alloc&) {
    // What the body held is freed by now: the end has room to run.
    ConsoleReport("Runtime error " + std::to_string(kOutOfMemoryExitCode) + ": out of memory");
    NoteEndReason("out of memory");
    EndProcess(kOutOfMemoryExitCode);
  }
}

}  // namespace platform
