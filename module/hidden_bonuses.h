#pragma once

namespace module {

// What the forest's hidden key sequences (hidden_sequences.h) grant the player:
// each raises a field of the player's own record, saturating.

void GrantCounterBonus();  // BonusCounter + 1000
void GrantGoldBonus();     // Gold + 50000

}  // namespace module
