#pragma once
// The fatal I/O error end: a report on the local console, then the DOS error
// number as exit code.
#include <string_view>

namespace platform {

// Reports the error on the local console, naming the file and, where known, the
// system's cause ("Permission denied"), and notes it as the end's reason.
// Returns the error number, the exit code to end with.
int ReportIoError(int code, std::string_view file, std::string_view cause = {});
// Reports on the local console and ends the process with the error number.
[[noreturn]] void FatalIoError(int code, std::string_view file, std::string_view cause = {});

}  // namespace platform
