#include "module/services.h"

#include <utility>

#include "door/door_output.h"
#include "door/key_input.h"
#include "module/activity_log.h"
#include "module/mail.h"
#include "module/module_state.h"
#include "module/target_search.h"
#include "platform/process/event_loop.h"

namespace module {

using namespace door;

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
  DoorSetColor(platform::TextAttribute(15));
  DoorWrite(SexText(r));
  DoorSetColor(platform::TextAttribute(2));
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

enum class Outcome { kDone, kVictimGone, kCannotPay };

// The purchase as one piece: both records locked and read as stored now, the
// name and the gold tested on those fresh copies, and only then the victim, the
// payer, the mail and the log line written, with no wait among them, so a
// signal or hang-up finds either nothing done or all of it.
Outcome PayAndSabotage(const Service& service, const std::string& confirmedName,
                       std::string& replaced) {
  ModuleState& m = TheModule();
  const int fd = m.PlayerFile;
  LockRecordPair(fd, m.PlayerIndex, m.TargetIndex);
  PlayerRecord victim = ReadRecord(fd, m.TargetIndex);
  PlayerRecord payer = ReadRecord(fd, m.PlayerIndex);
  Outcome outcome = Outcome::kDone;
  // The host game may have given the record to someone else meanwhile, or
  // taken gold from the payer on another node.
  if (victim.NameView() != confirmedName) {
    outcome = Outcome::kVictimGone;
  } else if (payer.Gold() < service.price) {
    outcome = Outcome::kCannotPay;
  } else {
    // Nothing below waits; should that change, a signal still finds it whole.
    platform::EndsHeld whole;
    // The mail file is opened first: one that must be refused (a link in its
    // place) then stops the purchase before anything is written or paid.
    platform::UniqueFd mail = OpenMailFile(m.TargetIndex);
    service.change(victim, replaced);
    payer.SetGold(payer.Gold() - service.price);
    WriteRecord(fd, m.TargetIndex, victim);
    WriteRecord(fd, m.PlayerIndex, payer);
    m.TargetPlayer = victim;
    AppendMail(std::move(mail), service.message(victim, replaced));
    LogActivity("bought " + ServiceName(service) + " on " + victim.Name() + " (record " +
                std::to_string(m.TargetIndex) + ") for " + std::to_string(service.price) + " gold");
  }
  UnlockRecordPair(fd, m.PlayerIndex, m.TargetIndex);
  // The menu shows the gold as stored now, paid or not.
  if (outcome != Outcome::kVictimGone) m.CurrentPlayer = payer;
  return outcome;
}

}  // namespace

void RefuseForWantOfMoney() {
  DoorWriteLn(" You idiot ! You do not have the money ! ", 1);
  DoorGetKey();
}

void RunService(const Service& service, const std::string& typedName) {
  ModuleState& m = TheModule();
  OpenPlayerFile();
  std::string name = typedName;
  std::string replaced;
  Outcome outcome = Outcome::kVictimGone;
  if (FindTarget(name)) outcome = PayAndSabotage(service, name, replaced);
  // What the player is told comes after the files: output may end the call.
  if (outcome == Outcome::kDone) {
    DoorSetColor(platform::TextAttribute(2));
    DoorWriteLn("", 2);
    service.report(m.TargetPlayer, CapitaliseName(m.TargetPlayer.Name()), replaced);
    DoorWriteLn("", 1);
    DoorGetKey();
  } else if (outcome == Outcome::kCannotPay) {
    DoorSetColor(platform::TextAttribute(2));
    DoorWriteLn("", 2);
    RefuseForWantOfMoney();
  } else if (!m.RefusedSelf) {
    DoorWriteLn("", 1);
    DoorSetColor(platform::TextAttribute(15));
    DoorWriteLn(" There isn't such a person in town.", 1);
    DoorGetKey();
  }
  ClosePlayerFile();
}

}  // namespace module
