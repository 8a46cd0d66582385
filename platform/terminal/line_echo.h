#pragma once
// Before the display takes over the operator's terminal, what the console writes
// is echoed there as ordinary lines, nothing cleared or coloured: controls that
// move act, other codes show as their PC glyphs. Standard error gets the lines
// too wherever it is neither the operator's terminal nor the caller's line.
#include <cstdint>
#include <string_view>

namespace platform {

// Echoes the console's codes from now on; looks where standard error stands.
void StartLineEcho();
// The display takes over: a return held back goes out, the echo stops.
void EndLineEcho();
// Sends a return held back to see whether a line feed follows.
void SendPendingReturn();
// Writes to standard error as far as it takes the bytes.
void WriteStderr(std::string_view bytes);
// True when standard error is neither the operator's terminal nor the caller's line.
bool StderrApart();
// Looks again where standard error stands (after the caller's line was named).
void RecheckStderr();

}  // namespace platform
