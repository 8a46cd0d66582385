#include "bbsad/ad_state.h"

namespace bbsad {
namespace {

AdState state;

}  // namespace

AdState& Ad() {
  return state;
}

void ResetAdForTests() {
  state = AdState{};
}

}  // namespace bbsad
