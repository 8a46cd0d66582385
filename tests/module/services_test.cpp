// The search and the four services, run in-process with the door open as a local
// call and the keys scripted.
#include "module/services.h"

#include <gtest/gtest.h>

#include "door/door_output.h"
#include "door/text_utils.h"
#include "module/mail.h"
#include "module/module_state.h"
#include "module/screens.h"
#include "module/target_search.h"
#include "module_fixture.h"
#include "platform/terminal/terminal_keyboard.h"

using namespace door;
using namespace module;

namespace module_test {
namespace {

TEST(CapitaliseName, InitialsUpOtherLettersDown) {
  struct Case {
    const char* in;
    const char* out;
  };
  const Case cases[] = {
      {"dragon", "Dragon"},
      {"DARK ARCHER", "Dark Archer"},
      {"garrow the grim", "Garrow The Grim"},
      {" bOB", " bob"},
      {" BOB", " Bob"},
      {"a  b", "A  B"},
      {"x-MAN", "X-man"},
      {"O'NEIL 3RD", "O'neil 3rd"},
      {"ab ", "Ab "},
      {"", ""},
      {"\x8e"
       "BC",
       "\x8e"
       "bc"},
  };
  for (const Case& c : cases) EXPECT_EQ(CapitaliseName(c.in), c.out) << c.in;
}

TEST(DisfiguredCharm, NineTenthsRoundedHalfAwayFromZero) {
  const int16_t cases[][2] = {{5, 5},   {6, 5},     {15, 14},       {100, 90},       {-5, -5},
                              {0, 0},   {1, 1},     {4, 4},         {-6, -5},        {-15, -14},
                              {25, 23}, {-25, -23}, {32767, 29490}, {-32768, -29491}};
  for (const auto& c : cases) EXPECT_EQ(DisfiguredCharm(c[0]), c[1]) << c[0];
}

TEST(GoldText, CommasBetweenGroupsOfThree) {
  const std::pair<int32_t, const char*> cases[] = {{100000, "100,000"},
                                                   {150000, "150,000"},
                                                   {1250000, "1,250,000"},
                                                   {1500000, "1,500,000"},
                                                   {999, "999"},
                                                   {1000, "1,000"},
                                                   {0, "0"},
                                                   {2147483647, "2,147,483,647"}};
  for (const auto& [value, text] : cases) EXPECT_EQ(GoldText(value), text) << value;
}

TEST(ContainsIgnoringCase, LettersOnlyFoldTogether) {
  EXPECT_TRUE(ContainsIgnoringCase("Garrow", "ar"));
  EXPECT_TRUE(ContainsIgnoringCase("MARLA", "ar"));
  EXPECT_TRUE(ContainsIgnoringCase("zara", "AR"));
  EXPECT_FALSE(ContainsIgnoringCase("Dragon", "AR"));
  EXPECT_FALSE(ContainsIgnoringCase("a", "ab"));
  EXPECT_FALSE(ContainsIgnoringCase("[", "{"));  // only a-z turn into A-Z
}

// The matcher tries several starts at once; every name length and every place of
// the typed text is held against the plain rule (the typed text, folded, occurs in
// the folded name). The bytes around it differ from letters only in the case bit
// (@ ` [ { and 0x8e 0xae, which no fold joins).
TEST(NameMatcher, AgreesWithThePlainRuleAtEveryLengthAndPlace) {
  auto plain = [](const std::string& name, const std::string& typed) {
    return UpperText(name).find(UpperText(typed)) != std::string::npos;
  };
  const std::string bytes = "aAbB@`[{\x8e\xae zZ";
  const std::string typedCases[] = {"a", "Ab", "zAb", "`a", "[", "\x8e", "bob b", "a@b`z{aBzb"};
  uint32_t seed = 7;
  auto random = [&](size_t below) {
    seed = seed * 1103515245 + 12345;
    return (seed >> 16) % below;
  };
  EXPECT_FALSE(NameMatcher("a").Matches(std::string_view()));
  for (const std::string& typed : typedCases) {
    const NameMatcher matcher(typed);
    for (size_t width = 1; width <= 79; ++width) {
      // Nothing put in; the typed text as typed; its letters' cases flipped; one of
      // its bytes turned into its case-bit twin.
      for (int kind = 0; kind < 4; ++kind) {
        std::string name(width, ' ');
        for (char& c : name) c = bytes[random(bytes.size())];
        if (kind > 0 && typed.size() <= width) {
          size_t at = random(width - typed.size() + 1);
          for (size_t i = 0; i < typed.size(); ++i) {
            char c = typed[i];
            bool letter = (c | 0x20) >= 'a' && (c | 0x20) <= 'z';
            name[at + i] = kind >= 2 && letter ? static_cast<char>(c ^ 0x20) : c;
          }
          if (kind == 3) name[at + random(typed.size())] ^= 0x20;
        }
        const bool expected = plain(name, typed);
        EXPECT_EQ(matcher.Matches(name), expected)
            << "name \"" << name << "\" typed \"" << typed << "\"";
        // In a record, the bytes behind the name hold the typed text over and over:
        // nothing past the name's length may count.
        PlayerRecord record;
        for (size_t i = 0; i < record.bytes.size(); ++i)
          record.bytes[i] = static_cast<uint8_t>(typed[i % typed.size()]);
        record.SetName(name);
        EXPECT_EQ(matcher.Matches(record), expected)
            << "record named \"" << name << "\" typed \"" << typed << "\"";
      }
    }
  }
}

// A game of 300 players: the caller at 299, matches for "ar" at 3, 40 and 280.
class ServiceTest : public GameDirTest {
 protected:
  static constexpr int kPlayer = 299;
  static constexpr int kVictim = 280;

  void SetUp() override {
    GameDirTest::SetUp();
    OpenLocalDoor();
    DoorClearScreen();
    for (int i = 0; i < 300; ++i)
      records_.push_back(MakeRecord({.name = "Player " + std::to_string(i), .gold = i}, i));
    records_[3] = MakeRecord({.name = "Garrow"}, 3);
    records_[40] = MakeRecord({.name = "MARLA"}, 40);
    records_[kVictim] = MakeRecord({.name = "dark archer",
                                    .gold = 700,
                                    .charm = 15,
                                    .sex = 0,
                                    .weapon = "Sword of Justice",
                                    .armour = "Plate Armour"},
                                   kVictim);
    records_[kPlayer] = MakeRecord({.name = "Dragon", .gold = 9000000}, kPlayer);
    WriteFile("Player.Dat", FileBytes(records_));
    TheModule().PlayerHandle = "DRAGON";
    TheModule().PlayerIndex = kPlayer;
    TheModule().CurrentPlayer = records_[kPlayer];
  }
  void TearDown() override {
    platform::SetKeyboard(nullptr);
    GameDirTest::TearDown();
  }
  // Runs the service sold under key with these keys; every key must be used.
  void Run(char service, const std::string& typed, const std::string& keys) {
    keyboard_ = std::make_unique<ScriptedKeyboard>(keys);
    platform::SetKeyboard(keyboard_.get());
    EXPECT_NO_THROW(RunService(*FindService(service), typed));
    EXPECT_EQ(keyboard_->Left(), 0u);
    EXPECT_EQ(TheModule().PlayerFile, -1) << "Player.Dat left open";
  }

  std::vector<PlayerRecord> records_;
  std::unique_ptr<ScriptedKeyboard> keyboard_;
};

TEST_F(ServiceTest, EachServiceChangesTheVictimTakesThePriceAndSendsMail) {
  struct Case {
    const char* what;
    char service;
    int32_t price;
    void (*change)(PlayerRecord&);
    const char* mail;
    const char* report;
  };
  const Case cases[] = {
      {"disfigure", 'D', 100000, [](PlayerRecord& r) { r.SetCharm(14); },
       "You've been disfigured! You Lost 10% of your Charm!",
       " I have disfigured and reduced Dark Archer's charm by 10% !"},
      {"reverse sex", 'R', 150000, [](PlayerRecord& r) { r.SetSex(5); },
       "You awoke this morning and found that you've became a `%Female`2!",
       " Dark Archer is now a Female !"},
      {"armour", 'A', 1250000,
       [](PlayerRecord& r) {
         r.SetArmourNumber(0);
         r.SetArmourName("Paper Veil");
       },
       "Your `%Plate Armour`2 was exchanged!",
       " I have swapped Dark Archer's Plate Armour with a Paper Veil!"},
      {"weapon", 'W', 1500000,
       [](PlayerRecord& r) {
         r.SetWeaponNumber(0);
         r.SetWeaponName("Toothpick");
       },
       "Your `%Sword of Justice`2 was swapped!",
       " I have swapped Dark Archer's Sword of Justice with a Toothpick!"},
  };
  for (const Case& c : cases) {
    WriteFile("Player.Dat", FileBytes(records_));
    std::remove("Mail280.Dat");
    TheModule().CurrentPlayer = records_[kPlayer];
    // "Dark" matches only record 280; a stray key at the question is ignored.
    Run(c.service, "Dark", "xy ");
    std::vector<PlayerRecord> expected = records_;
    c.change(expected[kVictim]);
    expected[kPlayer].SetGold(9000000 - c.price);
    EXPECT_EQ(ReadFile("Player.Dat"), FileBytes(expected)) << c.what;
    EXPECT_EQ(TheModule().CurrentPlayer, expected[kPlayer]) << c.what;
    EXPECT_EQ(TheModule().TargetIndex, kVictim) << c.what;
    EXPECT_EQ(ReadFile("Mail280.Dat"), MailMessage("DRAGON", c.mail)) << c.what;
    EXPECT_NE(ScreenText().find(c.report), std::string::npos) << c.what << "\n" << ScreenText();
  }
}

TEST_F(ServiceTest, SeveralMatchesAreAskedInFileOrder) {
  Run('D', "ar", "nny ");
  EXPECT_EQ(TheModule().TargetIndex, kVictim);
  EXPECT_EQ(ParseRecords(ReadFile("Player.Dat"))[kVictim].Charm(), 14);
  std::string screen = ScreenText();
  size_t garrow = screen.find(" You mean Garrow ? (Y/N)");
  size_t marla = screen.find(" You mean Marla ? (Y/N)");
  size_t archer = screen.find(" You mean Dark Archer ? (Y/N)");
  ASSERT_NE(garrow, std::string::npos) << screen;
  ASSERT_NE(marla, std::string::npos) << screen;
  ASSERT_NE(archer, std::string::npos) << screen;
  EXPECT_LT(garrow, marla);
  EXPECT_LT(marla, archer);
}

TEST_F(ServiceTest, NoToEveryMatchWritesNothing) {
  const std::string before = ReadFile("Player.Dat");
  Run('R', "ar", "nnn ");
  EXPECT_EQ(ReadFile("Player.Dat"), before);
  EXPECT_FALSE(FileExists("Mail280.Dat"));
  EXPECT_NE(ScreenText().find(" There isn't such a person in town."), std::string::npos);
}

TEST_F(ServiceTest, OwnRecordIsRefusedAndALaterMissStillSaysSo) {
  const std::string before = ReadFile("Player.Dat");
  Run('W', "drag", "y ");
  EXPECT_TRUE(TheModule().RefusedSelf);
  EXPECT_EQ(ReadFile("Player.Dat"), before);
  EXPECT_FALSE(FileExists("Mail299.Dat"));
  EXPECT_EQ(TheModule().CurrentPlayer.Gold(), 9000000);
  std::string screen = ScreenText();
  EXPECT_NE(screen.find(" No , you can't do this yourself."), std::string::npos) << screen;
  EXPECT_EQ(screen.find("There isn't such a person"), std::string::npos) << screen;

  Run('W', "nobody", " ");
  EXPECT_FALSE(TheModule().RefusedSelf);
  EXPECT_NE(ScreenText().find(" There isn't such a person in town."), std::string::npos);
}

TEST_F(ServiceTest, OddSexCodeBecomesMaleAndExactGoldLeavesZero) {
  records_[kVictim].SetSex(3);
  records_[kPlayer].SetGold(150000);
  WriteFile("Player.Dat", FileBytes(records_));
  TheModule().CurrentPlayer = records_[kPlayer];
  Run('R', "archer", "Y ");
  std::vector<PlayerRecord> stored = ParseRecords(ReadFile("Player.Dat"));
  EXPECT_EQ(stored[kVictim].Sex(), 0);
  EXPECT_EQ(stored[kPlayer].Gold(), 0);
  EXPECT_NE(ScreenText().find(" Dark Archer is now a Male !"), std::string::npos);
  EXPECT_EQ(
      ReadFile("Mail280.Dat"),
      MailMessage("DRAGON", "You awoke this morning and found that you've became a `%Male`2!"));
}

TEST_F(ServiceTest, ChangesMadeMeanwhileOnAnotherNodeAreKept) {
  keyboard_ = std::make_unique<ScriptedKeyboard>("y ");
  keyboard_->OnKey(0, [this] {
    // While the player looks at the question, the host game pays both players.
    std::vector<PlayerRecord> now = records_;
    now[kVictim].SetGold(123456);
    now[kVictim].SetCharm(100);
    now[kPlayer].SetGold(9500000);
    WriteFile("Player.Dat", FileBytes(now));
  });
  platform::SetKeyboard(keyboard_.get());
  EXPECT_NO_THROW(RunService(*FindService('D'), "Dark"));
  std::vector<PlayerRecord> stored = ParseRecords(ReadFile("Player.Dat"));
  EXPECT_EQ(stored[kVictim].Gold(), 123456);
  EXPECT_EQ(stored[kVictim].Charm(), 90);
  EXPECT_EQ(stored[kPlayer].Gold(), 9400000);
  EXPECT_EQ(TheModule().CurrentPlayer, stored[kPlayer]);
}

// The host game gave the victim's record to a new player while the question
// was on the screen: the newcomer is not touched and nothing is paid.
TEST_F(ServiceTest, ARecordReusedMeanwhileIsNotSabotaged) {
  keyboard_ = std::make_unique<ScriptedKeyboard>("y ");
  std::vector<PlayerRecord> now = records_;
  now[kVictim] = MakeRecord({.name = "Newcomer", .gold = 5, .charm = 40}, kVictim);
  keyboard_->OnKey(0, [&] { WriteFile("Player.Dat", FileBytes(now)); });
  platform::SetKeyboard(keyboard_.get());
  EXPECT_NO_THROW(RunService(*FindService('D'), "Dark"));
  EXPECT_EQ(keyboard_->Left(), 0u);
  EXPECT_EQ(ReadFile("Player.Dat"), FileBytes(now));
  EXPECT_EQ(TheModule().CurrentPlayer.Gold(), 9000000);
  EXPECT_FALSE(FileExists("Mail280.Dat"));
  std::string screen = ScreenText();
  EXPECT_NE(screen.find(" There isn't such a person in town."), std::string::npos) << screen;
  EXPECT_EQ(screen.find("I have disfigured"), std::string::npos) << screen;
  EXPECT_EQ(TheModule().PlayerFile, -1);
}

// The search reads Player.Dat in blocks of records: a match on either side of a
// block's end and in the last whole record is found under its own number, and a
// name in a cut-off tail (a record still being appended) is not a match.
TEST_F(ServiceTest, SearchFindsMatchesAtBlockEndsAndNotInACutTail) {
  struct Case {
    const char* what;
    int records;  // whole records, the match among them unless at == records
    int at;
    size_t tail;  // bytes of one more record, cut off
  };
  constexpr int kBlock = RecordReader::kRecordsPerBlock;
  const Case cases[] = {
      {"first record", 300, 0, 0},
      {"last of the first block", kBlock + 40, kBlock - 1, 0},
      {"first of the second block", kBlock + 40, kBlock, 0},
      {"last record, file ends on a block", kBlock, kBlock - 1, 0},
      {"last whole record, a tail behind", 300, 299, 1},
      {"last whole record, nearly a record behind", 2 * kBlock + 1, 2 * kBlock,
       kPlayerRecordSize - 1},
      {"only in the cut tail", 300, 300, 200},
  };
  for (const Case& c : cases) {
    std::vector<PlayerRecord> records;
    for (int i = 0; i <= c.records; ++i)
      records.push_back(
          MakeRecord({.name = i == c.at ? "Zebulon" : "Player " + std::to_string(i)}, i));
    std::string bytes = FileBytes(records);
    bytes.resize(size_t{kPlayerRecordSize} * c.records + c.tail);
    WriteFile("Player.Dat", bytes);
    const bool whole = c.at < c.records;
    keyboard_ = std::make_unique<ScriptedKeyboard>(whole ? "y" : "");
    platform::SetKeyboard(keyboard_.get());
    TheModule().TargetIndex = -1;
    TheModule().PlayerIndex = 2 * kBlock + 5;  // the player is none of these records
    std::string name = "EBU";
    OpenPlayerFile();
    EXPECT_EQ(FindTarget(name), whole) << c.what;
    ClosePlayerFile();
    EXPECT_EQ(keyboard_->Left(), 0u) << c.what;
    EXPECT_EQ(TheModule().TargetIndex, whole ? c.at : -1) << c.what;
    EXPECT_EQ(name, whole ? "Zebulon" : "EBU") << c.what;
    EXPECT_EQ(ReadFile("Player.Dat"), bytes) << c.what;
  }
}

// The record number decides who the player is, whatever the handle in the drop
// file says; a name alike on another record is still refused, as ever.
TEST_F(ServiceTest, OwnRecordIsRefusedWhateverTheHandleSays) {
  struct Case {
    const char* handle;
    int32_t player_index;
    const char* typed;
  };
  const Case cases[] = {
      {"Dragon ", kPlayer, "drag"},
      {"dragon", kPlayer, "DRAGON"},
      {"Somebody Else", kPlayer, "dragon"},
      {"", kPlayer, "drag"},
      {"dark archer", kPlayer, "archer"},  // picks the player's namesake
      {"Dragon", 0, "drag"},
  };
  const std::string before = ReadFile("Player.Dat");
  for (const Case& c : cases) {
    TheModule().PlayerHandle = c.handle;
    TheModule().PlayerIndex = c.player_index;
    TheModule().CurrentPlayer = records_[c.player_index];
    DoorClearScreen();
    Run('W', c.typed, "y ");
    EXPECT_TRUE(TheModule().RefusedSelf) << c.handle;
    EXPECT_EQ(ReadFile("Player.Dat"), before) << c.handle;
    EXPECT_FALSE(FileExists("Mail299.Dat")) << c.handle;
    EXPECT_FALSE(FileExists("Mail280.Dat")) << c.handle;
    EXPECT_NE(ScreenText().find(" No , you can't do this yourself."), std::string::npos)
        << c.handle << "\n"
        << ScreenText();
  }
}

// Another node took gold from the player while he chose: the price is tested on
// the gold as stored, and a player who can no longer pay is refused as at the menu.
TEST_F(ServiceTest, GoldSpentMeanwhileOnAnotherNodeIsRefusedWritingNothing) {
  struct Case {
    const char* what;
    int32_t gold_now;
    bool paid;
  };
  const Case cases[] = {
      {"one short", 99999, false},
      {"nothing left", 0, false},
      {"in debt", -5, false},
      {"exactly the price", 100000, true},
  };
  for (const Case& c : cases) {
    std::remove("Mail280.Dat");
    std::vector<PlayerRecord> now = records_;
    now[kPlayer].SetGold(c.gold_now);
    WriteFile("Player.Dat", FileBytes(records_));
    TheModule().CurrentPlayer = records_[kPlayer];
    DoorClearScreen();
    keyboard_ = std::make_unique<ScriptedKeyboard>("y ");
    keyboard_->OnKey(0, [&] { WriteFile("Player.Dat", FileBytes(now)); });
    platform::SetKeyboard(keyboard_.get());
    EXPECT_NO_THROW(RunService(*FindService('D'), "Dark"));
    EXPECT_EQ(keyboard_->Left(), 0u) << c.what;
    std::string screen = ScreenText();
    if (c.paid) {
      now[kVictim].SetCharm(14);
      now[kPlayer].SetGold(0);
    }
    EXPECT_EQ(ReadFile("Player.Dat"), FileBytes(now)) << c.what;
    EXPECT_EQ(FileExists("Mail280.Dat"), c.paid) << c.what;
    // The menu then shows the gold as stored.
    EXPECT_EQ(TheModule().CurrentPlayer, now[kPlayer]) << c.what;
    EXPECT_EQ(screen.find(" You idiot ! You do not have the money ! ") != std::string::npos,
              !c.paid)
        << c.what << "\n"
        << screen;
    EXPECT_EQ(screen.find("I have disfigured") != std::string::npos, c.paid) << c.what;
    EXPECT_EQ(screen.find("There isn't such a person"), std::string::npos) << c.what;
    EXPECT_EQ(TheModule().PlayerFile, -1);
  }
}

TEST_F(ServiceTest, PlayerFileGoneAtAServiceEndsWithCodeOne) {
  std::remove("Player.Dat");
  EXPECT_EXIT(RunService(*FindService('D'), "Dark"), ::testing::ExitedWithCode(1), "");
  EXPECT_FALSE(FileExists("Player.Dat"));
}

}  // namespace
}  // namespace module_test
