#include "door/door_output.h"

#include <gtest/gtest.h>

#include "door/status_bar.h"
#include "door_fixture.h"

using namespace door;

namespace {

using doortest::AttrAt;
using doortest::RowText;
using platform::VideoMemory;

const std::string kEsc = "\x1b";

class DoorOutputTest : public doortest::DoorTest {};

TEST_F(DoorOutputTest, AnsiColourSequences) {
  OpenRemote();
  struct Case {
    uint8_t attribute;
    std::string sent;
    uint8_t sent_foreground;
    uint8_t current_colour;
  };
  const Case cases[] = {
      {14, kEsc + "[1;33;40m", 14, 14},
      {2, kEsc + "[0;32;40m", 2, 2},
      {2, kEsc + "[40m", 2, 2},
      {7, kEsc + "[0;40m", 7, 7},
      {154, kEsc + "[1;32;44;5m", 138, 154},
      {10, kEsc + "[0;1;32;40m", 10, 10},
      {154, kEsc + "[44;5m", 138, 154},         // same foreground as the 10 before
      {154, kEsc + "[0;1;32;44;5m", 138, 154},  // the reset whenever the last colour blinked
      {0x70, kEsc + "[0;0;30;47m", 0, 0x70},
      {0x7F, kEsc + "[1;37;47m", 15, 0x7F},
      {0x19, kEsc + "[1;34;44m", 9, 0x19},
      {0x63, kEsc + "[0;36;43m", 3, 0x63},
      {0x55, kEsc + "[0;35;45m", 5, 0x55},
      {0x21, kEsc + "[0;34;42m", 1, 0x21},
      {0x3C, kEsc + "[1;31;46m", 12, 0x3C},
      {0x08, kEsc + "[1;30;40m", 8, 0x08},
      {0x04, kEsc + "[0;31;40m", 4, 0x04},
      {0x06, kEsc + "[0;33;40m", 6, 0x06},
      {0x0D, kEsc + "[1;35;40m", 13, 0x0D},
      {0x0B, kEsc + "[1;36;40m", 11, 0x0B},
  };
  for (const Case& c : cases) {
    line_.calls.clear();
    DoorSetColor(platform::TextAttribute(c.attribute));
    EXPECT_EQ(line_.Sent(), c.sent) << int(c.attribute);
    EXPECT_EQ(TheDoor().SentForeground, c.sent_foreground) << int(c.attribute);
    EXPECT_EQ(TheDoor().CurrentColor, c.current_colour) << int(c.attribute);
  }
  EXPECT_EQ(RowText(1), std::string(80, ' '));  // codes never reach the local screen
}

TEST_F(DoorOutputTest, AvatarColour) {
  OpenDoor(1, 2400, "John Smith", "Gandalf", 600, TerminalEmulation::kAvatar, 25);
  line_.calls.clear();
  DoorSetColor(platform::TextAttribute(14));
  EXPECT_EQ(line_.Sent(), std::string("\x16\x01\x0e"));
  EXPECT_EQ(TheDoor().SentForeground, 14);
  line_.calls.clear();
  DoorSetColor(platform::TextAttribute(154));
  EXPECT_EQ(line_.Sent(), std::string("\x16\x01\x1a\x16\x02"));
  EXPECT_EQ(TheDoor().SentForeground, 138);
  EXPECT_EQ(TheDoor().CurrentColor, 154);
  EXPECT_TRUE(TheDoor().Blinking);
  line_.calls.clear();
  DoorSetColor(platform::TextAttribute(2));
  EXPECT_EQ(line_.Sent(), std::string("\x16\x01\x02"));
  EXPECT_FALSE(TheDoor().Blinking);
}

TEST_F(DoorOutputTest, PlainAndUnknownEmulationsSendNoColour) {
  // 3 is no emulation the door knows.
  for (TerminalEmulation emulation : {TerminalEmulation::kPlain, TerminalEmulation{3}}) {
    OpenDoor(1, 2400, "John Smith", "Gandalf", 600, emulation, 25);
    line_.calls.clear();
    DoorSetColor(platform::TextAttribute(14));
    EXPECT_EQ(line_.Sent(), "");
    EXPECT_EQ(TheDoor().CurrentColor, 7);
    EXPECT_EQ(TheDoor().SentForeground, 0);
  }
}

TEST_F(DoorOutputTest, LocalCallKeepsColourStateWithoutSending) {
  OpenLocal();
  DoorSetColor(platform::TextAttribute(14));
  DoorWrite("Hi");
  EXPECT_EQ(line_.DriverCalls(), 0u);
  EXPECT_EQ(TheDoor().CurrentColor, 14);
  EXPECT_EQ(TheDoor().SentForeground, 14);
  EXPECT_EQ(RowText(1, 1, 3), "Hi ");
  EXPECT_EQ(AttrAt(1, 1), 14);
}

TEST_F(DoorOutputTest, NothingBeforeTheDoorOpens) {
  DoorWrite("early");
  DoorClearScreen();
  DoorSetColor(platform::TextAttribute(14));
  EXPECT_EQ(VideoMemory(), platform::ScreenCells{});
  EXPECT_EQ(TheDoor().CurrentColor, 7);
  EXPECT_EQ(TheDoor().SentForeground, 0);
  EXPECT_EQ(TheDoor().StatusRowDrawn, 0);
  DoorWriteLn("", 1);  // the line end is not guarded by the open check
  EXPECT_EQ(VideoMemory().cursor_row, platform::ScreenRow(2));
  EXPECT_EQ(line_.DriverCalls(), 0u);
}

TEST_F(DoorOutputTest, WriteLnAndSendCodes) {
  OpenRemote();
  DoorWriteLn("ab", 3);
  DoorWriteLn("c", 0);
  DoorWriteLn("d", -2);
  EXPECT_EQ(line_.Sent(), "ab\r\n\r\n\r\ncd");
  EXPECT_EQ(RowText(4, 1, 3), "cd ");
  EXPECT_EQ(line_.calls.front().port, 0);

  line_.calls.clear();
  DoorSendCodes("\x1b[5m", 1);
  EXPECT_EQ(line_.Sent(), "\x1b[5m\r\n");
  EXPECT_EQ(RowText(4, 1, 3), "cd ");
  EXPECT_EQ(VideoMemory().cursor_row, platform::ScreenRow(4));
  EXPECT_TRUE(TheDoor().LocalEcho);
}

TEST_F(DoorOutputTest, Backspace) {
  OpenRemote();
  DoorWrite("abcdef");
  line_.calls.clear();
  DoorBackspace(3);
  EXPECT_EQ(line_.Sent(), "\b\b\b   \b\b\b");
  EXPECT_EQ(RowText(1, 1, 7), "abc    ");
  EXPECT_EQ(VideoMemory().cursor_column, platform::ScreenColumn(4));

  line_.calls.clear();
  DoorBackspace(0);
  DoorBackspace(-4);
  EXPECT_EQ(line_.Sent(), "");

  DoorBackspace(100);  // cut at 255 characters
  EXPECT_EQ(line_.Sent(), std::string(100, '\b') + std::string(100, ' ') + std::string(55, '\b'));
}

TEST_F(DoorOutputTest, ClearScreenPerEmulation) {
  struct Case {
    TerminalEmulation emulation;
    std::string sent;
  };
  const Case cases[] = {{TerminalEmulation::kPlain, "\f"},
                        {TerminalEmulation::kAnsi, kEsc + "[2J" + kEsc + "[H"},
                        {TerminalEmulation::kAvatar, "\f"},
                        {TerminalEmulation{3}, ""}};
  for (const Case& c : cases) {
    VideoMemory() = platform::ScreenCells{};
    platform::Console().SetWindow(platform::ScreenColumn(1), platform::ScreenRow(1),
                                  platform::ScreenColumn(80), platform::ScreenRow(25));
    TheDoor().StatusRowDrawn = 0;
    OpenDoor(1, 2400, "John Smith", "Gandalf", 600, c.emulation, 25);
    PutScreenText(platform::ScreenColumn(1), platform::ScreenRow(24), "kept",
                  platform::TextAttribute(7));
    DoorWrite("text");
    line_.calls.clear();
    DoorClearScreen();
    EXPECT_EQ(line_.Sent(), c.sent) << int(c.emulation);
    EXPECT_EQ(RowText(1), std::string(80, ' '));
    EXPECT_EQ(RowText(24, 1, 4), "kept");  // only the window is cleared
    EXPECT_EQ(RowText(25, 61, 63), "KP:");
    EXPECT_EQ(VideoMemory().cursor_row, platform::ScreenRow(1));
    EXPECT_EQ(VideoMemory().cursor_column, platform::ScreenColumn(1));
  }
}

TEST_F(DoorOutputTest, BellRouting) {
  OpenRemote();
  EXPECT_FALSE(TheDoor().LocalBell);
  DoorWrite("\a");
  EXPECT_EQ(line_.Sent(), "\a");
  EXPECT_EQ(bells_, 0);

  InitDoorDefaults(doortest::PlainDos());
  OpenLocal();
  EXPECT_TRUE(TheDoor().LocalBell);
  DoorWrite("\a");
  EXPECT_EQ(bells_, 1);
  EXPECT_EQ(RowText(1, 1, 1), " ");  // a bell is no character on the screen
}

TEST_F(DoorOutputTest, ReopenedWithAnotherRowRedrawsTheBar) {
  OpenLocal();
  TheDoor().StatusRow = 1;
  DoorWrite("x");  // the open check notices the change
  EXPECT_EQ(TheDoor().StatusRowDrawn, 1);
  EXPECT_EQ(RowText(1, 61, 63), "KP:");
  EXPECT_EQ(RowText(25), std::string(80, ' '));
}

}  // namespace
