#pragma once
// Zola's four services: find the victim by part of a name, confirm, change the
// victim's record, take the price, leave the victim a message.
#include <array>
#include <cstdint>
#include <string>

#include "module/player_file.h"

namespace module {

// Nine tenths, rounded half away from zero.
int16_t DisfiguredCharm(int16_t charm);

// One row per service: what the hiring menu shows, what a purchase costs and does.
struct Service {
  char key;
  const char* label;  // behind the key letter; shown padded to 26
  int32_t price;
  const char* prompt;  // asks for the victim's name
  // Changes the fresh copy of the victim's record; replaced keeps the name of
  // what was taken away, for the report and the mail.
  void (*change)(PlayerRecord& victim, std::string& replaced);
  // Tells the player; shownName is the victim's name with capital initials.
  void (*report)(const PlayerRecord& victim, const std::string& shownName,
                 const std::string& replaced);
  // The text of the victim's mail.
  std::string (*message)(const PlayerRecord& victim, const std::string& replaced);
};

// In menu order: D, R, A, W.
extern const std::array<Service, 4> kServices;

// The service sold under key (D, R, A or W); nullptr for any other key.
const Service* FindService(char key);
// The refusal line of a player who cannot pay, and a key.
void RefuseForWantOfMoney();
// One service from the search to the mail, for the name as the player typed it.
void RunService(const Service& service, const std::string& typedName);

}  // namespace module
