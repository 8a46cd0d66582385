#include "platform/process/signal_flags.h"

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
}

}  // namespace platform
