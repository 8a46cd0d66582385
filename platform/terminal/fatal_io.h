#pragma once
// The fatal ends: an I/O error or memory run out, a report on the local
// console, then the DOS-style error number as exit code.
#include <functional>
#include <string_view>

#include "platform/process/dos_files.h"

namespace platform {

// Reports the error on the local console, naming the file and, where known, the
// system's cause ("Permission denied"), and notes it as the end's reason.
// Returns the error number, the exit code to end with.
int ReportIoError(int code, std::string_view file, std::string_view cause = {});
// Reports on the local console and ends the process with the error number.
[[noreturn]] void FatalIoError(int code, std::string_view file, std::string_view cause = {});
// The same for a failed operation's errno, with the system's cause.
[[noreturn]] void FatalFileError(int err, FileOp op, std::string_view file);
// As FatalFileError for an open; a symbolic link where a game file must not be
// one (ELOOP from O_NOFOLLOW) is said as such, and is error 5.
[[noreturn]] void FatalOpenError(int err, FileOp op, std::string_view file);
// A file refused for what it is (a link, not a regular file): the cause, then
// error 5.
[[noreturn]] void FatalRefusal(std::string_view file, std::string_view cause);

// The run-time error number of a heap that cannot grow.
inline constexpr int kOutOfMemoryExitCode = 203;
// Runs body, the whole program; an allocation that fails anywhere in it ends the
// process in order (exit procedure, restorers) with a report and
// kOutOfMemoryExitCode, never an abort.
void EndInOrderOnAllocationFailure(const std::function<void()>& body);

}  // namespace platform
