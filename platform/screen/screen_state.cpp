#include "platform/screen/screen_state.h"

#include <optional>

#include "platform/process/process_state.h"

namespace platform {
namespace {

// Rebuilt in place: the console keeps writing to the same video memory.
std::optional<ScreenState>& Storage() {
  static std::optional<ScreenState> state;
  return state;
}

}  // namespace

ScreenState& TheScreen() {
  std::optional<ScreenState>& state = Storage();
  if (!state) state.emplace();
  return *state;
}

void ResetScreenForTests() {
  Storage().emplace();
  ResetProcessForTests();
}

}  // namespace platform
