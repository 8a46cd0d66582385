#pragma once
// What the signal handlers noted, for the waits to look at. Constant-initialised
// and never rebuilt, so a handler may set a flag at any moment, even before main.
#include <signal.h>

namespace platform {

struct SignalFlags {
  volatile sig_atomic_t hangup = 0;     // SIGHUP
  volatile sig_atomic_t terminate = 0;  // SIGTERM, SIGINT or SIGQUIT: its number
  volatile sig_atomic_t resized = 0;    // SIGWINCH
};

SignalFlags& Signals();
void ClearSignalFlags();

}  // namespace platform
