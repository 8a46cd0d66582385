#include "platform/line/line_state.h"

#include <optional>

#include "platform/process/process_state.h"

namespace platform {
namespace {

// Rebuilt in place: hooks that hold the stand-in keep pointing at it.
std::optional<LineState>& Storage() {
  static std::optional<LineState> state;
  return state;
}

}  // namespace

LineState& TheLine() {
  std::optional<LineState>& state = Storage();
  if (!state) state.emplace();
  return *state;
}

void ResetLineForTests() {
  Storage().emplace();
  ResetProcessForTests();
}

}  // namespace platform
