#pragma once
// What the signal handlers noted, for the waits to look at. Constant-initialised
// and never rebuilt, so a handler may set a flag at any moment, even before main.
#include <signal.h>

namespace platform {

struct SignalFlags {
  volatile sig_atomic_t hangup = 0;     // SIGHUP
  volatile sig_atomic_t terminate = 0;  // SIGTERM, SIGINT or SIGQUIT: its number
  volatile sig_atomic_t resized = 0;    // SIGWINCH
  // The pipe a handler writes a byte to, so that the wait wakes up (-1: none yet).
  // Made once and kept for the life of the process, like the handlers.
  int wake_read = -1;
  int wake_write = -1;
};

SignalFlags& Signals();
// Clears the flags and empties the wake pipe; the pipe itself stays.
void ClearSignalFlags();

}  // namespace platform
