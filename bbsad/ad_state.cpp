#include "bbsad/ad_state.h"

namespace bbsad {

AdState& Ad() {
  static AdState state;
  return state;
}

void ResetAdForTests() {
  Ad() = AdState{};
}

}  // namespace bbsad
