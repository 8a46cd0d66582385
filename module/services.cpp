#include "module/services.h"

#include "door/door_output.h"
#include "door/key_input.h"
#include "module/mail.h"
#include "module/module_state.h"
#include "module/target_search.h"

namespace {

// What one service does to the fresh copy of the victim's record, and what it
// then reports on the screen and in the mail.
struct Sabotage {
  void (*change)(PlayerRecord& victim, std::string& oldName);
  void (*report)(const PlayerRecord& victim, const std::string& shownName,
                 const std::string& oldName);
  std::string (*message)(const PlayerRecord& victim, const std::string& oldName);
};

const char* SexText(const PlayerRecord& r) {
  return r.Sex() == kSexFemale ? "Female" : "Male";
}

void RunService(char key, const Sabotage& sabotage, const std::string& typedName) {
  ModuleState& m = Module();
  int32_t price = 0;
  for (const Service& s : kServices)
    if (s.key == key) price = s.price;

  OpenPlayerFile();
  std::string name = typedName;
  if (FindTarget(name)) {
    std::string oldName;
    // The victim as stored now, not as the search saw it a while ago.
    m.TargetPlayer = UpdateRecord(m.PlayerFile, m.TargetIndex,
                                  [&](PlayerRecord& r) { sabotage.change(r, oldName); });
    DoorSetColor(2);
    DoorWriteLn("", 2);
    sabotage.report(m.TargetPlayer, CapitaliseName(m.TargetPlayer.Name()), oldName);
    DoorWriteLn("", 1);
    m.CurrentPlayer = UpdateRecord(m.PlayerFile, m.PlayerIndex, [&](PlayerRecord& r) {
      r.SetGold(SaturatingAdd(r.Gold(), -price));
    });
    SendMail(sabotage.message(m.TargetPlayer, oldName));
    DoorGetKey();
  } else if (!m.RefusedSelf) {
    DoorWriteLn("", 1);
    DoorSetColor(15);
    DoorWriteLn(" There isn't such a person in town.", 1);
    DoorGetKey();
  }
  ClosePlayerFile();
}

const Sabotage kDisfigure = {
    [](PlayerRecord& r, std::string&) { r.SetCharm(DisfiguredCharm(r.Charm())); },
    [](const PlayerRecord&, const std::string& shown, const std::string&) {
      DoorWriteLn(" I have disfigured and reduced " + shown + "'s charm by 10% !", 1);
    },
    [](const PlayerRecord&, const std::string&) -> std::string {
      return "You've been disfigured! You Lost 10% of your Charm!";
    },
};

const Sabotage kReverseSex = {
    [](PlayerRecord& r, std::string&) { r.SetSex(r.Sex() == kSexMale ? kSexFemale : kSexMale); },
    [](const PlayerRecord& r, const std::string& shown, const std::string&) {
      DoorWriteLn(" I have successfully switched his sexual organs !", 1);
      DoorWrite(" " + shown + " is now a ");
      DoorSetColor(15);
      DoorWrite(SexText(r));
      DoorSetColor(2);
      DoorWriteLn(" !", 1);
    },
    [](const PlayerRecord& r, const std::string&) -> std::string {
      return std::string("You awoke this morning and found that you've became a `%") + SexText(r) +
             "`2!";
    },
};

const Sabotage kSabotageWeapon = {
    [](PlayerRecord& r, std::string& old) {
      old = r.WeaponName();
      r.SetWeaponNumber(0);
      r.SetWeaponName("Toothpick");
    },
    [](const PlayerRecord&, const std::string& shown, const std::string& old) {
      DoorWriteLn(" I have swapped " + shown + "'s " + old + " with a Toothpick!", 1);
    },
    [](const PlayerRecord&, const std::string& old) { return "Your `%" + old + "`2 was swapped!"; },
};

const Sabotage kSabotageArmour = {
    [](PlayerRecord& r, std::string& old) {
      old = r.ArmourName();
      r.SetArmourNumber(0);
      r.SetArmourName("Paper Veil");
    },
    [](const PlayerRecord&, const std::string& shown, const std::string& old) {
      DoorWriteLn(" I have swapped " + shown + "'s " + old + " with a Paper Veil!", 1);
    },
    [](const PlayerRecord&, const std::string& old) {
      return "Your `%" + old + "`2 was exchanged!";
    },
};

}  // namespace

int16_t DisfiguredCharm(int16_t charm) {
  int32_t c = charm;
  int32_t magnitude = ((c < 0 ? -c : c) * 9 + 5) / 10;
  return static_cast<int16_t>(c < 0 ? -magnitude : magnitude);
}

void Disfigure(const std::string& name) {
  RunService('D', kDisfigure, name);
}
void ReverseSex(const std::string& name) {
  RunService('R', kReverseSex, name);
}
void SabotageArmour(const std::string& name) {
  RunService('A', kSabotageArmour, name);
}
void SabotageWeapon(const std::string& name) {
  RunService('W', kSabotageWeapon, name);
}
