#include "module/menus.h"

#include "door/door_output.h"
#include "door/key_input.h"
#include "door/line_input.h"
#include "door/text_utils.h"
#include "module/hidden_bonuses.h"
#include "module/hidden_sequences.h"
#include "module/module_state.h"
#include "module/screens.h"
#include "module/services.h"

namespace module {

using namespace door;

namespace {

char UpperKey(uint8_t key) {
  return UpperChar(static_cast<char>(key));
}

// The keys after the first, each compared exactly; a wrong key is used up.
bool RestOfSequenceTyped(const char* sequence) {
  for (const char* p = sequence + 1; *p; ++p)
    if (static_cast<char>(DoorGetKey()) != *p) return false;
  return true;
}

// Asks for the victim's name when the player can pay, and runs the service.
void Purchase(const Service& service) {
  DoorWriteLn("", 2);
  DoorSetColor(platform::TextAttribute(2));
  if (TheModule().CurrentPlayer.Gold() >= service.price) {
    DoorWrite(service.prompt);
    DoorSetColor(platform::TextAttribute(15));
    std::string name = DoorInputLine(30, false);
    if (!name.empty()) RunService(service, name);
  } else {
    RefuseForWantOfMoney();
  }
}

}  // namespace

void ForestLoop() {
  for (;;) {
    ShowForest();
    char k = UpperKey(DoorGetKey());
    if (k == kCounterBonusSequence[0]) {
      if (RestOfSequenceTyped(kCounterBonusSequence)) GrantCounterBonus();
    } else if (k == kGoldBonusSequence[0]) {
      if (RestOfSequenceTyped(kGoldBonusSequence)) GrantGoldBonus();
    } else if (k == 'E') {
      HutLoop();
    }
    if (k == 'L') return;
  }
}

void HutLoop() {
  for (;;) {
    ShowHut();
    char k = UpperKey(DoorGetKey());
    if (k == 'H') HiringLoop();
    if (k == 'N') return;
  }
}

void HiringLoop() {
  for (;;) {
    ShowHiringMenu();
    char k = UpperKey(DoorGetKey());
    if (const Service* service = FindService(k)) Purchase(*service);
    if (k == 'N') return;
  }
}

}  // namespace module
