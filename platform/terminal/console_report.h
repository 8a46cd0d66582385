#pragma once
// A report for the operator (a fatal error, a missing file, a line that cannot be
// opened): a line on the local console, and on standard error as well wherever
// standard error is neither the caller's line nor the operator's terminal, so a
// headless node's reports are never lost.
#include <string_view>

namespace platform {

void ConsoleReport(std::string_view text);

}  // namespace platform
