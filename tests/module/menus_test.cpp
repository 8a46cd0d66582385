// The forest, hut and hiring loops with scripted keys: hidden sequences, the price
// test, the empty name, and the way back.
#include "module/menus.h"

#include <gtest/gtest.h>

#include "door/door_output.h"
#include "module/module_state.h"
#include "module/screens.h"
#include "module_fixture.h"
#include "platform/terminal/terminal_keyboard.h"

using namespace door;
using namespace module;

namespace module_test {
namespace {

class MenuTest : public GameDirTest {
 protected:
  void SetUp() override {
    GameDirTest::SetUp();
    OpenLocalDoor();
    DoorClearScreen();
    records_ = {MakeRecord({.name = "Dragon", .gold = 9000000, .bonus = 5}, 0),
                MakeRecord({.name = "Marla", .gold = 10, .charm = 10}, 1)};
    WriteFile("Player.Dat", FileBytes(records_));
    TheModule().PlayerHandle = "Dragon";
    TheModule().CurrentPlayer = records_[0];
  }
  void TearDown() override {
    platform::SetKeyboard(nullptr);
    GameDirTest::TearDown();
  }
  // Runs the forest with these keys; the last must leave it, and all must be used.
  // Returns the screen as it was at each key.
  std::vector<std::string> Forest(const std::string& keys) {
    ScriptedKeyboard keyboard(keys);
    platform::SetKeyboard(&keyboard);
    EXPECT_NO_THROW(ForestLoop());
    EXPECT_EQ(keyboard.Left(), 0u);
    platform::SetKeyboard(nullptr);
    return keyboard.Screens();
  }
  static bool Shows(const std::string& screen, const std::string& text) {
    return screen.find(text) != std::string::npos;
  }
  PlayerRecord Stored() { return ParseRecords(ReadFile("Player.Dat"))[0]; }

  std::vector<PlayerRecord> records_;
};

TEST_F(MenuTest, HiddenSequencesTakeEitherCaseOfTheFirstKeyOnly) {
  // Accepted: Zork, zork, Gem, gem. Refused: ZORK and GEM (later keys exact),
  // Zol (the l is used up, the forest stays), GE (the E is used up, no hut).
  Forest(
      "Zork"
      "zork"
      "ZORK"
      "Zol"
      "Gem"
      "gem"
      "GEM"
      "GE"
      "L");
  EXPECT_EQ(Stored().BonusCounter(), 2005);
  EXPECT_EQ(Stored().Gold(), 9100000);
  EXPECT_EQ(TheModule().CurrentPlayer, Stored());
  EXPECT_EQ(TheModule().PlayerFile, -1);
}

TEST_F(MenuTest, GoldBonusShowsInTheHiringMenu) {
  std::vector<std::string> screens = Forest(
      "gem"
      "e"
      "h"
      "n"
      "n"
      "l");
  EXPECT_TRUE(Shows(screens[5], " You have 9050000 gold pieces")) << screens[5];
}

TEST_F(MenuTest, HiringMenuShowsThePricesAndComesBack) {
  std::vector<std::string> screens = Forest(
      "E"
      "H"
      "N"
      "N"
      "L");
  EXPECT_TRUE(Shows(screens[1], " Inside Zola's Hut ")) << screens[1];
  EXPECT_TRUE(Shows(screens[3], " Inside Zola's Hut ")) << screens[3];
  EXPECT_TRUE(Shows(screens[4], " Saboteur For Hire ")) << screens[4];
  const std::string& screen = screens[2];
  for (const char* line : {" (D)isfigure                 100,000 Gold Pieces",
                           " (R)everse Sex               150,000 Gold Pieces",
                           " (A)rmour Sabotaging         1,250,000 Gold Pieces",
                           " (W)eapon Sabotaging         1,500,000 Gold Pieces", " (N)o Thank You",
                           " You have 9000000 gold pieces"})
    EXPECT_NE(screen.find(line), std::string::npos) << line << "\n" << screen;
}

TEST_F(MenuTest, NotEnoughGoldIsRefusedWithOneKey) {
  struct Case {
    int32_t gold;
    char key;
    bool refused;
  };
  const Case cases[] = {{149999, 'r', true},
                        {150000, 'R', false},
                        {-1, 'd', true},
                        {1249999, 'a', true},
                        {1500000, 'w', false}};
  for (const Case& c : cases) {
    TheModule().CurrentPlayer.SetGold(c.gold);
    DoorClearScreen();
    // Refused: one key to go on. Allowed: the prompt, then Enter on an empty name.
    std::vector<std::string> screens =
        Forest(std::string("eh") + c.key + (c.refused ? "x" : "\r") + "nnl");
    EXPECT_EQ(Shows(screens[3], " You idiot ! You do not have the money ! "), c.refused)
        << c.gold << " " << c.key << "\n"
        << screens[3];
  }
}

TEST_F(MenuTest, EachKeyBuysItsOwnServiceAtItsOwnPrice) {
  struct Case {
    char key;
    const char* prompt;
    int32_t price;
    const char* mail;
  };
  const Case cases[] = {
      {'D', " Who do you want to disfigure ? ", 100000, "You've been disfigured!"},
      {'R', " Whose Sex do you want to change? ", 150000, "that you've became a `%Female`2!"},
      {'A', " Whoose armour do you want me to sabotage ? ", 1250000, "`%Coat`2 was exchanged!"},
      {'W', " Whoose weapon do you want me to sabotage ? ", 1500000, "`%Stick`2 was swapped!"},
  };
  for (const Case& c : cases) {
    WriteFile("Player.Dat", FileBytes(records_));
    std::remove("Mail1.Dat");
    TheModule().CurrentPlayer = records_[0];
    DoorClearScreen();
    std::vector<std::string> screens = Forest(std::string("eh") + c.key + "Mar\ry nnl");
    EXPECT_TRUE(Shows(screens[3], c.prompt)) << c.key << "\n" << screens[3];
    EXPECT_EQ(Stored().Gold(), 9000000 - c.price) << c.key;
    EXPECT_NE(ReadFile("Mail1.Dat").find(c.mail), std::string::npos) << c.key;
  }
}

TEST_F(MenuTest, EnterAtTheNamePromptOpensNoFile) {
  // With Player.Dat gone, opening it would end the process.
  std::remove("Player.Dat");
  std::vector<std::string> screens = Forest("ehd\rnnl");
  EXPECT_TRUE(Shows(screens[3], " Who do you want to disfigure ? ")) << screens[3];
  EXPECT_FALSE(FileExists("Player.Dat"));
  EXPECT_FALSE(FileExists("Mail0.Dat"));
}

TEST_F(MenuTest, LowerCaseKeysActLikeUpperCase) {
  Forest(
      "e"
      "h"
      "d"
      "Mar\r"
      "y"
      " "
      "n"
      "n"
      "l");
  EXPECT_EQ(ParseRecords(ReadFile("Player.Dat"))[1].Charm(), 9);
  EXPECT_EQ(Stored().Gold(), 8900000);
  EXPECT_TRUE(FileExists("Mail1.Dat"));
}

}  // namespace
}  // namespace module_test
