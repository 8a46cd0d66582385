// Looks into the host game's files the module changes:
//   igm_inspect players [Player.Dat]   one line per record
//   igm_inspect mail MAILFILE          the messages, backtick colour codes shown
//                                      as colours on a terminal, kept as text otherwise
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "module/player_file.h"

namespace {

bool ReadAll(const std::string& path, std::string& bytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return true;
}

std::string SexName(uint8_t sex) {
  if (sex == kSexMale) return "Male";
  if (sex == kSexFemale) return "Female";
  return "code " + std::to_string(sex);
}

int ListPlayers(const std::string& path) {
  std::string bytes;
  if (!ReadAll(path, bytes)) {
    std::perror(("igm_inspect: " + path).c_str());
    return 1;
  }
  std::printf("%5s  %-24s %11s %6s %-6s  %-20s  %-20s %11s\n", "Rec", "Name", "Gold", "Charm",
              "Sex", "Weapon", "Armour", "Bonus");
  size_t count = bytes.size() / kPlayerRecordSize;
  for (size_t i = 0; i < count; ++i) {
    PlayerRecord r;
    std::copy_n(bytes.data() + i * kPlayerRecordSize, kPlayerRecordSize, r.bytes.begin());
    std::printf("%5zu  %-24s %11d %6d %-6s  %-20s  %-20s %11d\n", i, r.Name().c_str(), r.Gold(),
                r.Charm(), SexName(r.Sex()).c_str(), r.WeaponName().c_str(), r.ArmourName().c_str(),
                r.BonusCounter());
  }
  if (size_t rest = bytes.size() % kPlayerRecordSize) {
    std::fprintf(stderr, "igm_inspect: %s ends in a cut-off record of %zu bytes\n", path.c_str(),
                 rest);
    return 1;
  }
  return 0;
}

// The host game's colour codes: backtick, then one of these for PC colours 1-15.
int CodeColour(char code) {
  static const std::string kCodes = "1234567890!@#$%";
  size_t at = kCodes.find(code);
  return at == std::string::npos ? -1 : static_cast<int>(at) + 1;
}

std::string AnsiColour(int pc) {
  static const int kAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};
  return "\x1b[" + std::string(pc & 8 ? "1;" : "0;") + std::to_string(30 + kAnsi[pc & 7]) + "m";
}

int ShowMail(const std::string& path) {
  std::string bytes;
  if (!ReadAll(path, bytes)) {
    std::perror(("igm_inspect: " + path).c_str());
    return 1;
  }
  bool colour = isatty(STDOUT_FILENO);
  std::string out;
  for (size_t i = 0; i < bytes.size(); ++i) {
    char c = bytes[i];
    if (c == '\r') continue;
    if (colour && c == '`' && i + 1 < bytes.size() && CodeColour(bytes[i + 1]) > 0) {
      out += AnsiColour(CodeColour(bytes[++i]));
      continue;
    }
    if (colour && c == '\n') out += "\x1b[0m";
    out += c;
  }
  std::fwrite(out.data(), 1, out.size(), stdout);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::string what = argc > 1 ? argv[1] : "";
  if (what == "players" && argc <= 3) return ListPlayers(argc == 3 ? argv[2] : kPlayerFileName);
  if (what == "mail" && argc == 3) return ShowMail(argv[2]);
  std::fprintf(stderr,
               "usage: igm_inspect players [Player.Dat]\n       igm_inspect mail MAILFILE\n");
  return 2;
}
