#pragma once
// Zola's four services: find the victim by part of a name, confirm, change the
// victim's record, take the price, leave the victim a message.
#include <cstdint>
#include <string>
#include <string_view>

#include "module/player_file.h"

// Nine tenths, rounded half away from zero.
int16_t DisfiguredCharm(int16_t charm);

struct Service {
  char key;
  const char* label;  // behind the key letter; shown padded to 26
  int32_t price;
  const char* prompt;
  void (*run)(const std::string& name);
};

void Disfigure(const std::string& name);
void ReverseSex(const std::string& name);
void SabotageArmour(const std::string& name);
void SabotageWeapon(const std::string& name);

// In menu order: D, R, A, W.
inline constexpr Service kServices[] = {
    {'D', ")isfigure", 100000, " Who do you want to disfigure ? ", Disfigure},
    {'R', ")everse Sex", 150000, " Whose Sex do you want to change? ", ReverseSex},
    {'A', ")rmour Sabotaging", 1250000, " Whoose armour do you want me to sabotage ? ",
     SabotageArmour},
    {'W', ")eapon Sabotaging", 1500000, " Whoose weapon do you want me to sabotage ? ",
     SabotageWeapon},
};
