#include "module/hidden_bonuses.h"

#include <functional>

#include "module/module_state.h"
#include "module/player_file.h"

namespace {

// The player's record as stored now, raised, written back and kept as current.
void GrantBonus(const std::function<void(PlayerRecord&)>& raise) {
  OpenPlayerFile();
  ModuleState& m = Module();
  m.CurrentPlayer = UpdateRecord(m.PlayerFile, m.PlayerIndex, raise);
  ClosePlayerFile();
}

}  // namespace

void GrantCounterBonus() {
  GrantBonus([](PlayerRecord& r) { r.SetBonusCounter(SaturatingAdd(r.BonusCounter(), 1000)); });
}

void GrantGoldBonus() {
  GrantBonus([](PlayerRecord& r) { r.SetGold(SaturatingAdd(r.Gold(), 50000)); });
}
