/*
 * Encodes player records and drop files as raw bytes, reads single fields back out of the player
 * file, and runs vandrel as a child process whose screen and keyboard a test controls. The writers
 * in EncodeRecord and the readers below it use the same literal offsets, so a field moved in one
 * must be moved in the other. Constructing a GameSession starts the program at once with the
 * directory as its working directory, so the tests put the drop file and Player.Dat there first.
 * After that, Type sends keys and See waits for the screen that answers them.
 */
#include "e2e/module_game.h"

#include <gtest/gtest.h>

namespace e2e {
namespace {

void Put16(std::string& r, int at, int v) {
  r[at] = static_cast<char>(v & 0xFF);
  r[at + 1] = static_cast<char>((v >> 8) & 0xFF);
}

void Put32(std::string& r, int at, int32_t v) {
  auto u = static_cast<uint32_t>(v);
  for (int i = 0; i < 4; ++i) r[at + i] = static_cast<char>((u >> (8 * i)) & 0xFF);
}

// Stores a length byte followed by the text. Exactly text.size() bytes are replaced, so the record
// keeps its length and the bytes behind a short text keep their filler.
void PutText(std::string& r, int at, const std::string& text) {
  r[at] = static_cast<char>(text.size());
  r.replace(at + 1, text.size(), text);
}

// Reads little-endian, starting from the highest byte: F4 01 with width 2 gives 1, then 1 * 256 +
// 244 = 500. The uint8_t cast stops bytes of 0x80 and above from being sign-extended, and at()
// throws when the file is too short for the record.
uint32_t Get(const std::string& file, int index, int at, int width) {
  uint32_t v = 0;
  for (int i = width - 1; i >= 0; --i)
    v = v << 8 | static_cast<uint8_t>(file.at(static_cast<size_t>(index) * kRecordSize + at + i));
  return v;
}

std::string GetText(const std::string& file, int index, int at) {
  size_t start = static_cast<size_t>(index) * kRecordSize + at;
  return file.substr(start + 1, static_cast<uint8_t>(file.at(start)));
}

}  // namespace

std::string EncodeRecord(const GamePlayer& p, int index) {
  std::string r(kRecordSize, '\0');
  // The filler must go in before the fields. It differs by position and by record, so a stray
  // write or a shifted record shows up in a byte comparison.
  for (int i = 0; i < kRecordSize; ++i) r[i] = static_cast<char>((i * 11 + index * 5 + 3) & 0xFF);
  PutText(r, 0, p.name);
  // Weapon and armour numbers start above zero for every index from 0 up, so a test can see them
  // being set to 0.
  Put16(r, 80, index + 1);
  PutText(r, 82, p.weapon);
  Put32(r, 109, p.gold);
  Put16(r, 121, p.charm);
  PutText(r, 131, p.armour);
  Put16(r, 152, index + 2);
  Put32(r, 158, p.bonus);
  r[162] = static_cast<char>(p.sex);
  return r;
}

std::string EncodePlayers(const std::vector<GamePlayer>& players) {
  std::string file;
  for (size_t i = 0; i < players.size(); ++i) file += EncodeRecord(players[i], static_cast<int>(i));
  return file;
}

int32_t Gold(const std::string& f, int i) {
  return static_cast<int32_t>(Get(f, i, 109, 4));
}
int32_t Bonus(const std::string& f, int i) {
  return static_cast<int32_t>(Get(f, i, 158, 4));
}
int16_t Charm(const std::string& f, int i) {
  return static_cast<int16_t>(Get(f, i, 121, 2));
}
uint8_t Sex(const std::string& f, int i) {
  return static_cast<uint8_t>(Get(f, i, 162, 1));
}
std::string WeaponName(const std::string& f, int i) {
  return GetText(f, i, 82);
}
std::string ArmourName(const std::string& f, int i) {
  return GetText(f, i, 131);
}
int16_t WeaponNumber(const std::string& f, int i) {
  return static_cast<int16_t>(Get(f, i, 80, 2));
}
int16_t ArmourNumber(const std::string& f, int i) {
  return static_cast<int16_t>(Get(f, i, 152, 2));
}

std::string DropFile(int record, int minutes, const std::string& handle, int speed) {
  return std::to_string(record) + "\r\nhost2\r\nhost3\r\nhost4\r\n" + std::to_string(minutes) +
         "\r\n" + handle + "\r\nSam\r\nSysop\r\n1\r\n" + std::to_string(speed) +
         "\r\nhost11\r\nhost12\r\nhost13\r\nhost14\r\n";
}

std::string Mail(const std::string& handle, const std::string& text) {
  // One dash and 37 pairs make a rule of 75 characters.
  std::string rule = "-";
  for (int i = 0; i < 37; ++i) rule += "=-";
  return "`0" + handle + "`2 Sent The Vandrel against you!\r\n`0" + rule + "`2\r\n`2" + text +
         "\r\n\r\n";
}

std::vector<GamePlayer> SampleGame() {
  return {
      {.name = "Dragon", .gold = 9000000},
      {.name = "Garrow", .gold = 500, .charm = 15},
      {.name = "Wenna", .gold = 100},
      {.name = "MARLA", .gold = 20, .charm = 100, .sex = 5},
      {.name = "Odo Brisk", .gold = 7},
      {.name = "dark archer",
       .gold = 700,
       .charm = 6,
       .weapon = "Sword of Justice",
       .armour = "Plate Armour"},
  };
}

void WriteSampleGame(const TempDir& dir, int speed) {
  WriteFile(dir.File("Info.1"), DropFile(0, 30, "Dragon", speed));
  WriteFile(dir.File("Player.Dat"), EncodePlayers(SampleGame()));
}

GameSession::GameSession(const TempDir& dir, SessionOptions options) : remote_(options.remote) {
  options.env.emplace_back("NO_COLOR", "");
  if (remote_) {
    line_ = OpenPty();
    options.env.emplace_back("VANDREL_COM1", line_.slave_name);
  }
  std::string path = VANDREL_BIN;
  if (!options.run_through.empty()) {
    path = options.run_through[0];
    // With run_through {"prlimit", "-x"} and args {"1"}, the path becomes prlimit and the
    // arguments become -x, the vandrel binary, 1.
    std::vector<std::string> args(options.run_through.begin() + 1, options.run_through.end());
    args.push_back(VANDREL_BIN);
    args.insert(args.end(), options.args.begin(), options.args.end());
    options.args = args;
  }
  program_ = std::make_unique<Program>(
      ProgramOptions{.path = path, .args = options.args, .cwd = dir.Path(), .env = options.env});
  if (remote_) program_->AttachCaller(line_);
}

bool GameSession::See(const std::string& text, int timeoutMs) {
  bool seen = program_->WaitForText(Screen(), text, timeoutMs);
  // EXPECT only records the failure, so callers wrap the returned value in ASSERT_TRUE to stop a
  // session that has lost its place.
  EXPECT_TRUE(seen) << "never saw \"" << text << "\" on:\n" << Screen().Text();
  return seen;
}

void GameSession::Type(const std::string& keys) {
  for (char k : keys) {
    if (remote_)
      program_->SendCaller(std::string(1, k));
    else
      program_->SendOperator(std::string(1, k));
    program_->Pump(15);
  }
}

bool GameSession::TypeAndSee(const std::string& keys, const std::string& text) {
  Type(keys);
  return See(text);
}

}  // namespace e2e
