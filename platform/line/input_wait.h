#pragma once
// The key wait's block: on the local keyboard and the caller's line at once.
namespace platform {

// Blocks until the local keyboard or the serial line has input, or at most maxMs.
void WaitForInput(int maxMs);

}  // namespace platform
