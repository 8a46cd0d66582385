#include "module/hidden_bonuses.h"

#include <functional>

#include "module/activity_log.h"
#include "module/module_state.h"
#include "module/player_file.h"

namespace module {

namespace {

// The player's record as stored now, raised, written back and kept as current.
void GrantBonus(const std::string& what, const std::function<void(PlayerRecord&)>& raise) {
  OpenPlayerFile();
  ModuleState& m = TheModule();
  m.CurrentPlayer = UpdateRecord(m.PlayerFile, m.PlayerIndex, raise);
  ClosePlayerFile();
  LogActivity("hidden bonus taken: " + what);
}

}  // namespace

void GrantCounterBonus() {
  GrantBonus("bonus counter + 1000",
             [](PlayerRecord& r) { r.SetBonusCounter(SaturatingAdd(r.BonusCounter(), 1000)); });
}

void GrantGoldBonus() {
  GrantBonus("gold + 50000", [](PlayerRecord& r) { r.SetGold(SaturatingAdd(r.Gold(), 50000)); });
}

}  // namespace module
