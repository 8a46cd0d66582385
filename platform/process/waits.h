#pragma once
// The pauses of the programs: waits of the event loop (event_loop.h), so that
// what a person or the caller could look at is sent out first, and a signal or
// hang-up is not kept waiting.
#include "platform/process/milliseconds.h"

namespace platform {

// Runs the before-wait steps (line, display, watchers) without waiting.
void BeforeWait();
// A pause. A terminating signal ends the process in it; a hang-up ends it early.
void Delay(Milliseconds pause);

}  // namespace platform
