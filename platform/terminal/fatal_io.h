#pragma once
// The fatal I/O error end: a report on the local console, then the DOS error
// number as exit code.
#include <string_view>

#include "platform/process/dos_files.h"

namespace platform {

// Reports on the local console and ends the process with the error number.
[[noreturn]] void FatalIoError(int code, std::string_view file);
// The same for a failed operation's errno; a symbolic link where a game file
// must not be one (ELOOP from O_NOFOLLOW) is said as such, and is error 5.
[[noreturn]] void FatalOpenError(int err, FileOp op, std::string_view file);
// A file refused for what it is (a link, not a regular file): the cause, then
// error 5.
[[noreturn]] void FatalRefusal(std::string_view file, std::string_view cause);

}  // namespace platform
