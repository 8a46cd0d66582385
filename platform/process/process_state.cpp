#include "platform/process/process_state.h"

#include <optional>
#include <utility>

#include "platform/process/signal_flags.h"

namespace platform {
namespace {

// Rebuilt in place, so what holds a reference to a part of it stays valid.
std::optional<ProcessState>& Storage() {
  static std::optional<ProcessState> state;
  return state;
}

}  // namespace

ProcessState& TheProcess() {
  std::optional<ProcessState>& state = Storage();
  if (!state) state.emplace();
  return *state;
}

void ResetProcessForTests() {
  std::vector<void (*)()> at_exit = std::move(TheProcess().at_exit);
  Storage().emplace();
  Storage()->at_exit = std::move(at_exit);
  ClearSignalFlags();
}

}  // namespace platform
