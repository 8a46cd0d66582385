#include "bbsad/ad_state.h"

namespace bbsad {

AdState& TheAd() {
  static AdState state;
  return state;
}

void ResetAdForTests() {
  TheAd() = AdState{};
}

}  // namespace bbsad
