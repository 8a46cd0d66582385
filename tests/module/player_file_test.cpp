// Player.Dat records: the fields at their offsets, every other byte carried through,
// reads and writes in place, the re-read before a change, saturating bonuses.
#include "module/player_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>

#include "module/hidden_bonuses.h"
#include "module/module_state.h"
#include "module_fixture.h"

using namespace module;

namespace module_test {
namespace {

TEST(PlayerRecord, FieldsSitAtTheirOffsetsLittleEndian) {
  PlayerRecord r;
  r.SetName("Dragon");
  r.SetWeaponNumber(0x0102);
  r.SetWeaponName("Axe");
  r.SetGold(0x11223344);
  r.SetCharm(-2);
  r.SetArmourName("Veil");
  r.SetArmourNumber(0x0A0B);
  r.SetBonusCounter(0x55667788);
  r.SetSex(5);
  struct Byte {
    int offset;
    uint8_t value;
  };
  const Byte bytes[] = {
      {0, 6},    {1, 'D'},    {6, 'n'},    {80, 0x02},  {81, 0x01},  {82, 3},     {83, 'A'},
      {85, 'e'}, {109, 0x44}, {110, 0x33}, {111, 0x22}, {112, 0x11}, {121, 0xFE}, {122, 0xFF},
      {131, 4},  {132, 'V'},  {152, 0x0B}, {153, 0x0A}, {158, 0x88}, {161, 0x55}, {162, 5},
  };
  for (const Byte& b : bytes) EXPECT_EQ(r.bytes[b.offset], b.value) << "offset " << b.offset;
  EXPECT_EQ(r.Name(), "Dragon");
  EXPECT_EQ(r.Gold(), 0x11223344);
  EXPECT_EQ(r.Charm(), -2);
  EXPECT_EQ(r.BonusCounter(), 0x55667788);
}

TEST(PlayerRecord, ChangingFieldsCarriesEveryOtherByteThrough) {
  PlayerRecord original = MakeRecord({.name = "Garrow"}, 4);
  PlayerRecord r = original;
  r.SetWeaponNumber(0);
  r.SetWeaponName("Toothpick");
  r.SetArmourNumber(0);
  r.SetArmourName("Paper Veil");
  r.SetGold(1);
  r.SetCharm(2);
  r.SetBonusCounter(3);
  r.SetSex(0);
  auto inField = [](int i) {
    return (i >= 80 && i < 80 + 2 + 1 + 9) || (i >= 109 && i < 113) || (i >= 121 && i < 123) ||
           (i >= 131 && i < 142) || (i >= 152 && i < 154) || (i >= 158 && i < 163);
  };
  for (int i = 0; i < kPlayerRecordSize; ++i) {
    if (inField(i)) continue;
    EXPECT_EQ(r.bytes[i], original.bytes[i]) << "offset " << i;
  }
}

TEST(PlayerRecord, ShorterTextKeepsTheOldBytesBehindIt) {
  PlayerRecord r;
  r.SetWeaponName("Sword of Justice");  // 16 characters
  r.SetWeaponName("Toothpick");
  EXPECT_EQ(r.bytes[82], 9);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(&r.bytes[83]), 16), "ToothpickJustice");
  EXPECT_EQ(r.WeaponName(), "Toothpick");
}

TEST(PlayerRecord, OversizedLengthBytesAreHeldToTheirFields) {
  PlayerRecord r;
  for (auto& b : r.bytes) b = 'a';
  r.bytes[0] = 200;
  r.bytes[82] = 90;
  r.bytes[131] = 21;
  EXPECT_EQ(r.Name().size(), 79u);
  EXPECT_EQ(r.WeaponName().size(), 20u);
  EXPECT_EQ(r.ArmourName().size(), 20u);
}

TEST(SaturatingAdd, HoldsAtTheEnds) {
  struct Case {
    int32_t value, amount, sum;
  };
  const Case cases[] = {
      {1, 2, 3},
      {INT32_MAX - 1000, 1000, INT32_MAX},
      {INT32_MAX - 999, 1000, INT32_MAX},
      {INT32_MAX, 50000, INT32_MAX},
      {-5, 1000, 995},
      {0, -100000, -100000},
      {INT32_MIN + 10, -1500000, INT32_MIN},
  };
  for (const Case& c : cases) EXPECT_EQ(SaturatingAdd(c.value, c.amount), c.sum) << c.value;
}

class PlayerFileTest : public GameDirTest {
 protected:
  void WritePlayers(int count) {
    records_.clear();
    for (int i = 0; i < count; ++i)
      records_.push_back(MakeRecord({.name = "P" + std::to_string(i), .gold = i * 10}, i));
    WriteFile("Player.Dat", FileBytes(records_));
  }
  int OpenRw() { return open("Player.Dat", O_RDWR); }

  std::vector<PlayerRecord> records_;
};

TEST_F(PlayerFileTest, ReadsAndWritesRecordsInPlace) {
  WritePlayers(300);
  int fd = OpenRw();
  EXPECT_EQ(ReadRecord(fd, 299), records_[299]);
  PlayerRecord changed = records_[280];
  changed.SetGold(77);
  WriteRecord(fd, 280, changed);
  close(fd);
  records_[280] = changed;
  EXPECT_EQ(ReadFile("Player.Dat"), FileBytes(records_));
}

TEST_F(PlayerFileTest, UpdateAppliesTheChangeToWhatIsStoredNow) {
  WritePlayers(3);
  int fd = OpenRw();
  PlayerRecord held = ReadRecord(fd, 1);
  // Another node raises the gold after the module read the record.
  PlayerRecord other = held;
  other.SetGold(5000);
  WriteRecord(fd, 1, other);
  PlayerRecord result = UpdateRecord(fd, 1, [](PlayerRecord& r) { r.SetGold(r.Gold() - 100); });
  EXPECT_EQ(result.Gold(), 4900);
  EXPECT_EQ(ReadRecord(fd, 1).Gold(), 4900);
  close(fd);
}

TEST_F(PlayerFileTest, CurrentPlayerIsReadByThe32BitIndex) {
  WritePlayers(300);
  TheModule().PlayerIndex = 260;  // 4 in the low 8 bits
  ReadCurrentPlayer();
  EXPECT_EQ(TheModule().CurrentPlayer, records_[260]);
}

TEST_F(PlayerFileTest, MissingPlayerFileEndsWithCodeOneCreatingNothing) {
  EXPECT_EXIT(ReadCurrentPlayer(), ::testing::ExitedWithCode(1), "");
  EXPECT_FALSE(FileExists("Player.Dat"));
}

TEST_F(PlayerFileTest, IndexPastTheEndAndCutRecordsAreReadErrors) {
  WritePlayers(3);
  struct Case {
    const char* what;
    int32_t index;
    size_t cut;
  };
  const Case cases[] = {{"past the end", 3, 0}, {"negative", -1, 0}, {"cut-off last", 2, 10}};
  for (const Case& c : cases) {
    std::string bytes = FileBytes(records_);
    WriteFile("Player.Dat", bytes.substr(0, bytes.size() - c.cut));
    TheModule().PlayerIndex = c.index;
    EXPECT_EXIT(ReadCurrentPlayer(), ::testing::ExitedWithCode(100), "") << c.what;
  }
}

TEST_F(PlayerFileTest, ReaderGoesThroughEveryRecordAndStopsBeforeACutTail) {
  const int count = 2 * RecordReader::kRecordsPerBlock + 100;  // into a third block
  WritePlayers(count);
  const std::string whole = FileBytes(records_);
  // A tail of a record being appended on another node, cut anywhere.
  for (size_t tail : {size_t{0}, size_t{1}, size_t{100}, size_t{kPlayerRecordSize - 1}}) {
    WriteFile("Player.Dat", whole + FileBytes({records_[0]}).substr(0, tail));
    int fd = OpenRw();
    RecordReader reader(fd);
    int seen = 0;
    while (const PlayerRecord* r = reader.Next()) {
      ASSERT_LT(seen, count) << "tail " << tail;
      EXPECT_EQ(*r, records_[seen++]);
    }
    EXPECT_EQ(seen, count) << "tail " << tail;
    EXPECT_EQ(reader.Next(), nullptr);
    close(fd);
  }
}

TEST_F(PlayerFileTest, BonusesChangeFileAndHeldCopyAndSaturate) {
  WritePlayers(3);
  std::vector<PlayerRecord> expected = records_;
  records_[2].SetGold(INT32_MAX - 10);
  records_[2].SetBonusCounter(7);
  WriteFile("Player.Dat", FileBytes(records_));
  TheModule().PlayerIndex = 2;
  GrantGoldBonus();
  GrantCounterBonus();
  EXPECT_EQ(TheModule().CurrentPlayer.Gold(), INT32_MAX);
  EXPECT_EQ(TheModule().CurrentPlayer.BonusCounter(), 1007);
  records_[2].SetGold(INT32_MAX);
  records_[2].SetBonusCounter(1007);
  EXPECT_EQ(ReadFile("Player.Dat"), FileBytes(records_));
  EXPECT_EQ(TheModule().PlayerFile, -1);
}

TEST_F(PlayerFileTest, BonusWithPlayerFileGoneEndsWithCodeOne) {
  TheModule().PlayerIndex = 0;
  EXPECT_EXIT(GrantGoldBonus(), ::testing::ExitedWithCode(1), "");
  EXPECT_FALSE(FileExists("Player.Dat"));
}

}  // namespace
}  // namespace module_test
