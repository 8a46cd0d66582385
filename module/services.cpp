#include "module/services.h"

#include "door/door_output.h"
#include "door/key_input.h"
#include "module/activity_log.h"
#include "module/mail.h"
#include "module/module_state.h"
#include "module/target_search.h"

namespace {

const char* SexText(const PlayerRecord& r) {
  return r.Sex() == kSexFemale ? "Female" : "Male";
}

void DisfigureVictim(PlayerRecord& r, std::string&) {
  r.SetCharm(DisfiguredCharm(r.Charm()));
}
void ReportDisfigured(const PlayerRecord&, const std::string& shown, const std::string&) {
  DoorWriteLn(" I have disfigured and reduced " + shown + "'s charm by 10% !", 1);
}
std::string DisfiguredMessage(const PlayerRecord&, const std::string&) {
  return "You've been disfigured! You Lost 10% of your Charm!";
}

void ReverseVictimsSex(PlayerRecord& r, std::string&) {
  r.SetSex(r.Sex() == kSexMale ? kSexFemale : kSexMale);
}
void ReportSexReversed(const PlayerRecord& r, const std::string& shown, const std::string&) {
  DoorWriteLn(" I have successfully switched his sexual organs !", 1);
  DoorWrite(" " + shown + " is now a ");
  DoorSetColor(15);
  DoorWrite(SexText(r));
  DoorSetColor(2);
  DoorWriteLn(" !", 1);
}
std::string SexReversedMessage(const PlayerRecord& r, const std::string&) {
  return std::string("You awoke this morning and found that you've became a `%") + SexText(r) +
         "`2!";
}

void SwapVictimsArmour(PlayerRecord& r, std::string& old) {
  old = r.ArmourName();
  r.SetArmourNumber(0);
  r.SetArmourName("Paper Veil");
}
void ReportArmourSwapped(const PlayerRecord&, const std::string& shown, const std::string& old) {
  DoorWriteLn(" I have swapped " + shown + "'s " + old + " with a Paper Veil!", 1);
}
std::string ArmourSwappedMessage(const PlayerRecord&, const std::string& old) {
  return "Your `%" + old + "`2 was exchanged!";
}

void SwapVictimsWeapon(PlayerRecord& r, std::string& old) {
  old = r.WeaponName();
  r.SetWeaponNumber(0);
  r.SetWeaponName("Toothpick");
}
void ReportWeaponSwapped(const PlayerRecord&, const std::string& shown, const std::string& old) {
  DoorWriteLn(" I have swapped " + shown + "'s " + old + " with a Toothpick!", 1);
}
std::string WeaponSwappedMessage(const PlayerRecord&, const std::string& old) {
  return "Your `%" + old + "`2 was swapped!";
}

}  // namespace

const std::array<Service, 4> kServices = {{
    {'D', ")isfigure", 100000, " Who do you want to disfigure ? ", DisfigureVictim,
     ReportDisfigured, DisfiguredMessage},
    {'R', ")everse Sex", 150000, " Whose Sex do you want to change? ", ReverseVictimsSex,
     ReportSexReversed, SexReversedMessage},
    {'A', ")rmour Sabotaging", 1250000, " Whoose armour do you want me to sabotage ? ",
     SwapVictimsArmour, ReportArmourSwapped, ArmourSwappedMessage},
    {'W', ")eapon Sabotaging", 1500000, " Whoose weapon do you want me to sabotage ? ",
     SwapVictimsWeapon, ReportWeaponSwapped, WeaponSwappedMessage},
}};

const Service* FindService(char key) {
  for (const Service& s : kServices)
    if (s.key == key) return &s;
  return nullptr;
}

int16_t DisfiguredCharm(int16_t charm) {
  int32_t c = charm;
  int32_t magnitude = ((c < 0 ? -c : c) * 9 + 5) / 10;
  return static_cast<int16_t>(c < 0 ? -magnitude : magnitude);
}

namespace {

// The menu's words: the key letter and its label, "D)isfigure" as "Disfigure".
std::string ServiceName(const Service& service) {
  std::string name(1, service.key);
  for (const char* p = service.label; *p; ++p)
    if (*p != ')') name += *p;
  return name;
}

// Changes the victim's fresh copy, takes the price, reports and mails. False, with
// nothing written or paid, when the record no longer holds the player confirmed
// (the host game gave it to someone else meanwhile).
bool Sabotaged(const Service& service, const std::string& confirmedName) {
  ModuleState& m = Module();
  std::string replaced;
  // The victim as stored now, not as the search saw it a while ago.
  std::optional<PlayerRecord> victim =
      UpdateRecordIf(m.PlayerFile, m.TargetIndex, [&](PlayerRecord& r) {
        if (r.NameView() != confirmedName) return false;
        service.change(r, replaced);
        return true;
      });
  if (!victim) return false;
  m.TargetPlayer = *victim;
  DoorSetColor(2);
  DoorWriteLn("", 2);
  service.report(m.TargetPlayer, CapitaliseName(m.TargetPlayer.Name()), replaced);
  DoorWriteLn("", 1);
  m.CurrentPlayer = UpdateRecord(m.PlayerFile, m.PlayerIndex, [&](PlayerRecord& r) {
    r.SetGold(SaturatingAdd(r.Gold(), -service.price));
  });
  SendMail(service.message(m.TargetPlayer, replaced));
  LogActivity("bought " + ServiceName(service) + " on " + m.TargetPlayer.Name() + " (record " +
              std::to_string(m.TargetIndex) + ") for " + std::to_string(service.price) + " gold");
  DoorGetKey();
  return true;
}

}  // namespace

void RunService(const Service& service, const std::string& typedName) {
  ModuleState& m = Module();
  OpenPlayerFile();
  std::string name = typedName;
  bool done = FindTarget(name) && Sabotaged(service, name);
  if (!done && !m.RefusedSelf) {
    DoorWriteLn("", 1);
    DoorSetColor(15);
    DoorWriteLn(" There isn't such a person in town.", 1);
    DoorGetKey();
  }
  ClosePlayerFile();
}

void Disfigure(const std::string& name) {
  RunService(*FindService('D'), name);
}
void ReverseSex(const std::string& name) {
  RunService(*FindService('R'), name);
}
void SabotageArmour(const std::string& name) {
  RunService(*FindService('A'), name);
}
void SabotageWeapon(const std::string& name) {
  RunService(*FindService('W'), name);
}
