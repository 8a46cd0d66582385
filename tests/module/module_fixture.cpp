#include "module_fixture.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>

#include "door/door_state.h"
#include "door/open_close.h"
#include "module/module_state.h"
#include "platform/line/line_state.h"
#include "platform/screen/screen_cells.h"
#include "support/platform_reset.h"

using namespace door;
using namespace module;

namespace module_test {

void EnterTempDir(std::string& dir, std::string& oldCwd) {
  char cwd[4096];
  ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
  oldCwd = cwd;
  dir = platform_test::MakeTempDirectory("module_test");
  ASSERT_EQ(chdir(dir.c_str()), 0);
}

void LeaveTempDir(const std::string& dir, const std::string& oldCwd) {
  EXPECT_EQ(chdir(oldCwd.c_str()), 0);
  platform_test::RemoveTree(dir);
}

void ResetForModuleTest() {
  platform::ResetForTests();
  ResetDoorForTests();
  ResetModuleForTests();
}

void GameDirTest::SetUp() {
  ResetForModuleTest();
  EnterTempDir(dir_, old_cwd_);
}
void GameDirTest::TearDown() {
  LeaveTempDir(dir_, old_cwd_);
  ResetForModuleTest();
}

PlayerRecord MakeRecord(const GamePlayer& player, int index) {
  PlayerRecord r;
  for (size_t i = 0; i < r.bytes.size(); ++i)
    r.bytes[i] = static_cast<uint8_t>(i * 7 + index * 13 + 1);
  r.SetName(player.name);
  r.SetGold(player.gold);
  r.SetCharm(player.charm);
  r.SetSex(player.sex);
  r.SetWeaponNumber(static_cast<int16_t>(index + 3));
  r.SetWeaponName(player.weapon);
  r.SetArmourNumber(static_cast<int16_t>(index + 2));
  r.SetArmourName(player.armour);
  r.SetBonusCounter(player.bonus);
  return r;
}

std::string FileBytes(const std::vector<PlayerRecord>& records) {
  std::string bytes;
  for (const PlayerRecord& r : records)
    bytes.append(reinterpret_cast<const char*>(r.bytes.data()), r.bytes.size());
  return bytes;
}

std::vector<PlayerRecord> ParseRecords(const std::string& bytes) {
  std::vector<PlayerRecord> records(bytes.size() / kPlayerRecordSize);
  for (size_t i = 0; i < records.size(); ++i)
    std::copy_n(bytes.data() + i * kPlayerRecordSize, kPlayerRecordSize, records[i].bytes.begin());
  return records;
}

struct flock RecordLock(int32_t index, short type) {
  struct flock lock {};
  lock.l_type = type;
  lock.l_whence = SEEK_SET;
  lock.l_start = static_cast<off_t>(index) * kPlayerRecordSize;
  lock.l_len = kPlayerRecordSize;
  return lock;
}

void OpenLocalDoor() {
  // Plain DOS on a colour screen, right Shift up, whatever the machine running the tests.
  InitDoorDefaults(StartAnswers{[] { return uint8_t{5}; }, [] { return uint8_t{0xFF}; }, [] {},
                                [] { return uint8_t{0x00}; }, [] { return uint8_t{0}; },
                                [] { return uint8_t{3}; }});
  OpenDoor(1, 0, "Sam Sysop", "Dragon", 1800, TerminalEmulation::kAnsi, 25);
}

std::string ScreenText() {
  const platform::ScreenCells& screen = platform::VideoMemory();
  std::string text;
  for (int row = 1; row <= platform::kRows; ++row) {
    for (int col = 1; col <= platform::kColumns; ++col)
      text +=
          static_cast<char>(screen.At(platform::ScreenColumn(col), platform::ScreenRow(row)).ch);
    text += '\n';
  }
  return text;
}

}  // namespace module_test
