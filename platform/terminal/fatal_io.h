#pragma once
// The fatal I/O error end: a report on the local console, then the DOS error
// number as exit code.
#include <string_view>

namespace platform {

// Reports on the local console and ends the process with the error number.
[[noreturn]] void FatalIoError(int code, std::string_view file);

}  // namespace platform
