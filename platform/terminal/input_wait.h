#pragma once
// The key wait's block: the local keyboard, and whatever else registered with the
// event loop (the caller's line, the watchers), at once.
#include "platform/process/milliseconds.h"

namespace platform {

// Blocks until the local keyboard or another source has input, or at most maxWait.
void WaitForInput(Milliseconds maxWait);
// Makes the local keyboard a source of the event loop's waits for input.
void AddKeyboardToLoop();

}  // namespace platform
