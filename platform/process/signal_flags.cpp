#include "platform/process/signal_flags.h"

#include <unistd.h>

namespace platform {
namespace {

constinit SignalFlags flags{};

}  // namespace

SignalFlags& Signals() {
  return flags;
}

void ClearSignalFlags() {
  flags.hangup = 0;
  flags.terminate = 0;
  flags.resized = 0;
  char buf[64];
  while (flags.wake_read >= 0 && read(flags.wake_read, buf, sizeof buf) > 0) {
  }
}

}  // namespace platform
