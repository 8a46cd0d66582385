// Lays out a sample game directory for trying vandrel: a Player.Dat of a few
// players and the drop file of one node (1 unless --node), a local call unless
// --remote is given.
//   make_demo_game [--remote SPEED] [--port N] [--node N] DIR
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "module/player_file.h"
#include "platform/process/text_lines.h"

using namespace module;

namespace {

const char kUsage[] =
    "usage: make_demo_game [--remote SPEED] [--port N] [--node N] DIR\n"
    "  lays out Player.Dat and the drop file Info.N of node N in DIR (made if missing)\n"
    "  --remote SPEED  a remote call at SPEED bits per second (default: a local call)\n"
    "  --port N        the caller's port in the drop file, 1-255 (default 1)\n"
    "  --node N        the node whose drop file is written, 1-999 (default 1)\n";

struct Options {
  std::string dir;
  int32_t speed = 0;  // 0: a local call
  int port = 1;
  int node = 1;
};

struct DemoPlayer {
  const char* name;
  int32_t gold;
  int16_t charm;
  uint8_t sex;
  int16_t weapon_number;
  const char* weapon;
  int16_t armour_number;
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
    r.SetWeaponNumber(p.weapon_number);
    r.SetWeaponName(p.weapon);
    r.SetArmourNumber(p.armour_number);
    r.SetArmourName(p.armour);
    r.SetBonusCounter(p.bonus);
    bytes.append(reinterpret_cast<const char*>(r.bytes.data()), r.bytes.size());
  }
  return bytes;
}

// Player record 0 with 30 minutes left, on the given port and speed.
std::string DropFile(const Options& options) {
  const std::vector<std::string> lines = {"0",
                                          "1",
                                          "3",
                                          "1",
                                          "30",
                                          "Dragon",
                                          "Sam",
                                          "Sysop",
                                          std::to_string(options.port),
                                          std::to_string(options.speed),
                                          "ANSI",
                                          "25",
                                          "0",
                                          ""};
  return platform::JoinTextLines(lines);
}

// A whole decimal number within [low, high].
bool ParseNumber(const std::string& text, long low, long high, long& value) {
  if (text.empty() || text.size() > 10) return false;
  value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + (c - '0');
  }
  return value >= low && value <= high;
}

// False, with the reason, for a command line that is not one of the usage's.
bool ParseOptions(int argc, char** argv, Options& options, std::string& error) {
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg == "--remote" || arg == "--port" || arg == "--node") {
      if (i + 1 == argc) {
        error = arg + " needs a value";
        return false;
      }
      std::string value = argv[++i];
      long number = 0;
      if (arg == "--remote" && !ParseNumber(value, 1, 2147483647, number)) {
        error = "--remote wants a speed of 1 or more bits per second, not '" + value + "'";
        return false;
      }
      if (arg == "--port" && !ParseNumber(value, 1, 255, number)) {
        error = "--port wants a port number from 1 to 255, not '" + value + "'";
        return false;
      }
      // vandrel reads a node number in plain decimal: no leading zero.
      if (arg == "--node" && (!ParseNumber(value, 1, 999, number) || value[0] == '0')) {
        error = "--node wants a node number from 1 to 999, not '" + value + "'";
        return false;
      }
      if (arg == "--remote") options.speed = static_cast<int32_t>(number);
      if (arg == "--port") options.port = static_cast<int>(number);
      if (arg == "--node") options.node = static_cast<int>(number);
    } else if (arg.size() > 1 && arg[0] == '-') {
      error = "unknown option " + arg;
      return false;
    } else if (!options.dir.empty()) {
      error = "one directory only, not also " + arg;
      return false;
    } else {
      options.dir = arg;
    }
  }
  if (options.dir.empty()) {
    error = "no directory given";
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    if (std::string(argv[i]) == "--help" || std::string(argv[i]) == "-h") {
      std::fputs(kUsage, stdout);
      return 0;
    }
  }
  Options options;
  std::string error;
  if (!ParseOptions(argc, argv, options, error)) {
    std::fprintf(stderr, "make_demo_game: %s\n%s", error.c_str(), kUsage);
    return 2;
  }
  const std::string& dir = options.dir;
  if (mkdir(dir.c_str(), 0755) != 0 && errno != EEXIST) {
    std::fprintf(stderr, "make_demo_game: cannot make %s: %s\n", dir.c_str(), std::strerror(errno));
    return 1;
  }
  const std::string node = std::to_string(options.node);
  if (!WriteBytes(dir + "/Player.Dat", PlayerFile()) ||
      !WriteBytes(dir + "/Info." + node, DropFile(options))) {
    std::perror(("make_demo_game: " + dir).c_str());
    return 1;
  }
  std::printf("make_demo_game: %zu players in %s/Player.Dat, node %s in %s/Info.%s (%s)\n",
              std::size(kPlayers), dir.c_str(), node.c_str(), dir.c_str(), node.c_str(),
              options.speed == 0 ? "a local call"
                                 : ("a remote call at " + std::to_string(options.speed) +
                                    " on port " + std::to_string(options.port))
                                       .c_str());
  return 0;
}
