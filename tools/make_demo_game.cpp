// Lays out a sample game directory for trying vandrel: a Player.Dat of a few
// players and the drop file of a local call on node 1.
//   make_demo_game DIR
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "module/player_file.h"

namespace {

struct DemoPlayer {
  const char* name;
  int32_t gold;
  int16_t charm;
  uint8_t sex;
  int16_t weaponNumber;
  const char* weapon;
  int16_t armourNumber;
  const char* armour;
  int32_t bonus;
};

// Record 0 is the caller, rich enough for every service; several names share
// "ar" so that a search asks more than once.
const DemoPlayer kPlayers[] = {
    {"Dragon", 9000000, 40, kSexMale, 5, "Broadsword", 4, "Chain Mail", 0},
    {"Garrow the Grim", 125000, 15, kSexMale, 7, "Battle Axe", 6, "Plate Armour", 1200},
    {"Marla", 48000, 100, kSexFemale, 3, "Short Sword", 2, "Leather Vest", 300},
    {"Dark Archer", 760000, 6, kSexMale, 9, "Elven Longbow", 5, "Scale Mail", 0},
    {"Odo Brisk", 2500, 5, kSexMale, 1, "Stick", 1, "Coat", 50},
    {"Garland", 1999999, -5, kSexFemale, 11, "Morning Star", 9, "Mithril Shirt", 4000},
    {"Wenna", 0, 22, kSexFemale, 2, "Dagger", 3, "Padded Robe", 0},
    {"Zarathos", 31337, 70, kSexMale, 13, "Flaming Scimitar", 12, "Dragon Scale", 77},
    {"Tomas", 910, 9, kSexMale, 4, "Hand Axe", 2, "Leather Vest", 5},
};

bool WriteBytes(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

std::string PlayerFile() {
  std::string bytes;
  for (const DemoPlayer& p : kPlayers) {
    PlayerRecord r;
    r.SetName(p.name);
    r.SetGold(p.gold);
    r.SetCharm(p.charm);
    r.SetSex(p.sex);
    r.SetWeaponNumber(p.weaponNumber);
    r.SetWeaponName(p.weapon);
    r.SetArmourNumber(p.armourNumber);
    r.SetArmourName(p.armour);
    r.SetBonusCounter(p.bonus);
    bytes.append(reinterpret_cast<const char*>(r.bytes.data()), r.bytes.size());
  }
  return bytes;
}

// A local call (speed 0) with 30 minutes left, player record 0.
std::string DropFile() {
  const std::vector<std::string> lines = {"0",     "1", "3", "1",    "30", "Dragon", "Sam",
                                          "Sysop", "1", "0", "ANSI", "25", "0",      ""};
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_demo_game DIR\n");
    return 2;
  }
  std::string dir = argv[1];
  if (!WriteBytes(dir + "/Player.Dat", PlayerFile()) || !WriteBytes(dir + "/Info.1", DropFile())) {
    std::perror(("make_demo_game: " + dir).c_str());
    return 1;
  }
  std::printf("make_demo_game: %zu players in %s/Player.Dat, node 1 in %s/Info.1\n",
              std::size(kPlayers), dir.c_str(), dir.c_str());
  return 0;
}
