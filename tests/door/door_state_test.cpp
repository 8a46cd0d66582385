#include "door/door_state.h"

#include <gtest/gtest.h>

#include <set>

#include "door/key_input.h"
#include "door/open_close.h"
#include "door_fixture.h"

using namespace door;

namespace {

using doortest::RowText;

class DoorStateTest : public doortest::DoorTest {};

TEST_F(DoorStateTest, MultitaskerFirstAnswerDecides) {
  struct Case {
    uint8_t dos, desqview, windows;
    MultitaskerKind expected;
    const char* asked;  // which probes ran, in order
  };
  using enum MultitaskerKind;
  const Case cases[] = {
      {10, 0x00, 0x03, kOs2, "D"},        {20, 0xFF, 0xFF, kOs2, "D"},
      {5, 0x00, 0x03, kDesqview, "DQAL"}, {5, 0xFF, 0x03, kWindows, "DQW"},
      {5, 0xFF, 0x01, kNone, "DQW"},      {5, 0xFF, 0x80, kNone, "DQW"},
      {5, 0xFF, 0xFF, kNone, "DQW"},      {5, 0xFF, 0x00, kNone, "DQW"},
      {9, 0xFE, 0x04, kDesqview, "DQAL"},
  };
  for (const Case& c : cases) {
    std::string asked;
    StartAnswers answers = doortest::PlainDos();
    answers.DosMajorVersion = [&] {
      asked += 'D';
      return c.dos;
    };
    answers.DesqviewCheck = [&] {
      asked += 'Q';
      return c.desqview;
    };
    answers.DesqviewSetApiLevel = [&] { asked += "AL"; };
    answers.WindowsCheck = [&] {
      asked += 'W';
      return c.windows;
    };
    InitDoorDefaults(answers);
    EXPECT_EQ(TheDoor().Multitasker, c.expected)
        << int(c.dos) << ' ' << int(c.desqview) << ' ' << int(c.windows);
    EXPECT_EQ(asked, c.asked);
  }
}

TEST_F(DoorStateTest, Defaults) {
  TheDoor().StatusRow = 3;
  TheDoor().InactivityLimit = 12;
  TheDoor().CurrentColor = 0x4F;
  InitDoorDefaults(doortest::PlainDos());
  const DoorState& door = TheDoor();
  EXPECT_FALSE(door.DoorOpen);
  EXPECT_FALSE(door.Online);
  EXPECT_EQ(door.CurrentColor, 7);
  EXPECT_EQ(door.StatusRow, 25);
  EXPECT_EQ(door.StatusRowDrawn, 0);
  EXPECT_EQ(door.InactivityLimit, 180);
  EXPECT_TRUE(door.LocalEcho);
  EXPECT_TRUE(door.LocalBell);
  EXPECT_EQ(door.ExitCode, 0);
  EXPECT_EQ(door.CarrierLostHook, &CarrierLost);
  EXPECT_EQ(door.LowTimeHook, &LowTimeWarning);

  const std::string& set = door.InputCharset;
  EXPECT_EQ(set.size(), 95u);
  EXPECT_EQ(set.substr(0, 62), "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ1234567890");
  EXPECT_EQ(set.back(), ' ');
  std::set<char> distinct(set.begin(), set.end());
  EXPECT_EQ(distinct.size(), 95u);
  EXPECT_EQ(*distinct.begin(), ' ');
  EXPECT_EQ(*distinct.rbegin(), '~');
}

TEST_F(DoorStateTest, VideoModeChoosesTheColourSet) {
  StartAnswers answers = doortest::PlainDos();
  answers.VideoMode = [] { return uint8_t{7}; };
  InitDoorDefaults(answers);
  EXPECT_TRUE(TheDoor().MonoAdapter);
  const StatusColors& c = TheDoor().Colours;
  for (uint8_t role :
       {c.BarColor, c.LabelColor, c.TimeLeftColor, c.TimeOverColor, c.IdleColor, c.IdleWarnColor,
        c.RealNameColor, c.HandleColor, c.SpeedColor, c.MultitaskerColor, c.EmulationColor})
    EXPECT_EQ(role, 0x70);

  InitDoorDefaults(doortest::PlainDos());
  EXPECT_FALSE(TheDoor().MonoAdapter);
  EXPECT_EQ(TheDoor().Colours.IdleWarnColor, 0x9A);
  EXPECT_EQ(TheDoor().Colours.TimeOverColor, 0x1C);
  EXPECT_EQ(TheDoor().Colours.RealNameColor, 0x1E);
}

TEST_F(DoorStateTest, CreditBlockOnlyWithRightShift) {
  EXPECT_EQ(RowText(1), std::string(80, ' '));
  EXPECT_TRUE(clock_.sleeps.empty());

  StartAnswers answers = doortest::PlainDos();
  answers.ExtendedShiftState = [] { return uint8_t{0x03}; };
  InitDoorDefaults(answers);
  EXPECT_EQ(RowText(1), std::string(80, ' '));
  EXPECT_EQ(RowText(2).substr(0, 77),
            "This program uses the Vandrel Door Driver, written by the Vandrel developers.");
  EXPECT_EQ(RowText(3), std::string(80, ' '));
  EXPECT_EQ(RowText(4).substr(0, 34), "Driver: Vandrel Door Driver v1.02 ");
  EXPECT_EQ(RowText(5).substr(0, 31), "Author: The Vandrel developers ");
  EXPECT_EQ(clock_.sleeps, std::vector<int>{2500});
  EXPECT_EQ(platform::VideoMemory().cursor_row,
            platform::ScreenRow(7));  // one more line after the pause
  EXPECT_TRUE(line_.calls.empty());
}

}  // namespace
