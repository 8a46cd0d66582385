#pragma once
// One player of the host game as tests describe it: the fields the module reads
// and writes; everything else in the record is filled by whoever encodes it.
#include <cstdint>
#include <string>

namespace platform_test {

struct GamePlayer {
  std::string name;
  int32_t gold = 0;
  int16_t charm = 10;
  uint8_t sex = 0;
  std::string weapon = "Stick";
  std::string armour = "Coat";
  int32_t bonus = 0;
};

}  // namespace platform_test
