#include "door/status_bar.h"

#include <gtest/gtest.h>

#include <span>
#include <type_traits>

#include "door/door_state.h"
#include "door_fixture.h"
#include "support/console_window.h"

using namespace door;

namespace {

// Places and attribute each of their own type: a swapped pair or a bare number does not compile.
static_assert(std::is_invocable_v<decltype(&PutScreenText), platform::ScreenColumn,
                                  platform::ScreenRow, std::string, platform::TextAttribute>);
static_assert(!std::is_invocable_v<decltype(&PutScreenText), platform::ScreenRow,
                                   platform::ScreenColumn, std::string, platform::TextAttribute>);
static_assert(!std::is_invocable_v<decltype(&PutScreenText), int, int, std::string, int>);
static_assert(!std::is_invocable_v<decltype(&PutScreenText), platform::ScreenColumn,
                                   platform::ScreenRow, std::string, uint8_t>);

using doortest::AttrAt;
using doortest::RowText;
using platform::Console;
using platform::VideoMemory;

class StatusBarTest : public doortest::DoorTest {
 protected:
  // Emulation and multitasker as numbers: values the door does not know draw nothing.
  void Bar(const std::string& handle, const std::string& name, int32_t speed, uint8_t emulation,
           uint8_t multitasker) {
    DoorState& door = TheDoor();
    door.UserHandle = handle;
    door.UserRealName = name;
    door.BaudRate = speed;
    door.Emulation = TerminalEmulation{emulation};
    door.Multitasker = MultitaskerKind{multitasker};
    door.StatusRow = 25;
    DrawStatusLine();
  }
};

// Columns from-to of the bar's row in one attribute.
struct Span {
  int from, to;
  uint8_t attr;
};
void ExpectBarAttributes(std::span<const Span> spans) {
  for (const Span& s : spans)
    for (int col = s.from; col <= s.to; ++col)
      EXPECT_EQ(AttrAt(col, 25), s.attr) << "column " << col;
}

TEST_F(StatusBarTest, PutScreenTextWritesCellsOnly) {
  Console().GotoXY(platform::WindowColumn(5), platform::WindowRow(5));
  // Column or row 0, or before the screen, writes nothing (not even the cells it would reach).
  struct Place {
    int column, row;
  };
  for (Place p : {Place{0, 3}, Place{3, 0}, Place{-5, 1}, Place{1, -1}})
    PutScreenText(platform::ScreenColumn(p.column), platform::ScreenRow(p.row), "nothing here",
                  platform::TextAttribute(0x1F));
  EXPECT_EQ(VideoMemory(), [] {
    platform::ScreenCells blank;
    blank.cursor_column = platform::ScreenColumn(5);
    blank.cursor_row = platform::ScreenRow(5);
    return blank;
  }());

  PutScreenText(platform::ScreenColumn(75), platform::ScreenRow(3), "0123456789",
                platform::TextAttribute(0x4E));
  EXPECT_EQ(RowText(3, 75, 80), "012345");
  EXPECT_EQ(RowText(4, 1, 5), "6789 ");
  EXPECT_EQ(AttrAt(4, 4), 0x4E);
  EXPECT_EQ(AttrAt(5, 4), 0x07);

  PutScreenText(platform::ScreenColumn(78), platform::ScreenRow(25), "ab\r\n\x07",
                platform::TextAttribute(0x1B));  // controls are characters; past the end is dropped
  EXPECT_EQ(RowText(25, 78, 80), "ab\r");
  EXPECT_EQ(Console().WhereX(), platform::WindowColumn(5));
  EXPECT_EQ(Console().WhereY(), platform::WindowRow(5));
}

TEST_F(StatusBarTest, BarCellForCell) {
  Bar("Gandalf", "John Smith", 2400, 1, 1);
  EXPECT_EQ(RowText(25),
            " Gandalf  John Smith                         DV  2400 Ansi  KP:      TL:        ");
  const Span spans[] = {{1, 1, 0x1B},   {2, 10, 0x1F},  {11, 20, 0x1E}, {21, 43, 0x1B},
                        {44, 47, 0x19}, {48, 49, 0x1B}, {50, 53, 0x19}, {54, 54, 0x1B},
                        {55, 58, 0x19}, {59, 60, 0x1B}, {61, 73, 0x19}, {74, 80, 0x1B}};
  ExpectBarAttributes(spans);
}

// Every role a colour of its own, so a field drawn in another field's role shows
// (the default set shares values between roles).
StatusColors DistinctRoles() {
  return StatusColors{.BarColor = 0x10,
                      .LabelColor = 0x21,
                      .TimeLeftColor = 0x32,
                      .TimeOverColor = 0x43,
                      .IdleColor = 0x54,
                      .IdleWarnColor = 0x65,
                      .RealNameColor = 0x76,
                      .HandleColor = 0x07,
                      .SpeedColor = 0x18,
                      .MultitaskerColor = 0x29,
                      .EmulationColor = 0x3A};
}

TEST_F(StatusBarTest, EveryFieldInItsOwnRole) {
  TheDoor().Colours = DistinctRoles();
  Bar("Gandalf", "John Smith", 2400, 1, 1);
  ShowIdleTime(75, false);
  ShowTimeLeft(600);
  EXPECT_EQ(RowText(25),
            " Gandalf  John Smith                         DV  2400 Ansi  KP: 1:15 TL: 10:00  ");
  const Span spans[] = {{1, 1, 0x10},   {2, 10, 0x07},  {11, 20, 0x76}, {21, 43, 0x10},
                        {44, 47, 0x29}, {48, 49, 0x10}, {50, 53, 0x18}, {54, 54, 0x10},
                        {55, 58, 0x3A}, {59, 60, 0x10}, {61, 64, 0x21}, {65, 68, 0x54},
                        {69, 73, 0x21}, {74, 79, 0x32}, {80, 80, 0x10}};
  ExpectBarAttributes(spans);
}

TEST_F(StatusBarTest, LiveFieldsWarnInTheirSecondRole) {
  TheDoor().Colours = DistinctRoles();
  Bar("Gandalf", "John Smith", 2400, 1, 1);
  struct Case {
    int32_t idle;
    bool warning;
    int32_t left;
    const char* columns65to80;
    uint8_t idle_attr, time_attr;
  };
  const Case cases[] = {
      {0, false, 61, "0:00 TL: 1:01   ", 0x54, 0x32},
      {320, true, 0, "5:20 TL: -0:00  ", 0x65, 0x43},
      {3599, true, -75, "59:59TL: -1:15  ", 0x65, 0x43},
      // Counts with more digits run on over the labels, as they always did.
      {60000, false, 360000, "1000:00: 6000:00", 0x54, 0x32},
  };
  for (const Case& c : cases) {
    PutScreenText(platform::ScreenColumn(65), platform::ScreenRow(25), "    ",
                  platform::TextAttribute(0x21));
    PutScreenText(platform::ScreenColumn(74), platform::ScreenRow(25), "      ",
                  platform::TextAttribute(0x10));
    ShowIdleTime(c.idle, c.warning);
    ShowTimeLeft(c.left);
    EXPECT_EQ(RowText(25, 65, 80), c.columns65to80) << c.idle << " " << c.left;
    EXPECT_EQ(AttrAt(65, 25), c.idle_attr) << c.idle;
    EXPECT_EQ(AttrAt(74, 25), c.time_attr) << c.left;
  }

  // Without a bar the live fields draw nothing.
  TheDoor().StatusRow = 0;
  DrawStatusLine();
  ShowIdleTime(100, true);
  ShowTimeLeft(-5);
  EXPECT_EQ(RowText(25), std::string(80, ' '));
}

TEST_F(StatusBarTest, HandlePiece) {
  Bar("Bob", "BOB", 0, 1, 0);
  EXPECT_EQ(RowText(25, 1, 6), " BOB  ");
  EXPECT_EQ(AttrAt(2, 25), 0x1E);

  Bar("", "John Smith", 0, 1, 0);
  EXPECT_EQ(RowText(25, 1, 14), "   John Smith ");
  EXPECT_EQ(AttrAt(2, 25), 0x1F);
  EXPECT_EQ(AttrAt(3, 25), 0x1F);
  EXPECT_EQ(AttrAt(4, 25), 0x1E);

  Bar("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123", "A Real Name Longer Than Twenty One", 0, 1, 0);
  // 21 characters of each; the multitasker tag at 44 covers the end of the name
  EXPECT_EQ(RowText(25, 1, 47), " ABCDEFGHIJKLMNOPQRSTU  A Real Name Longer     ");
  Bar("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123", "A Real Name Longer Than Twenty One", 0, 1, 4);
  EXPECT_EQ(RowText(25, 25, 47), "A Real Name Longer Th  ");
}

TEST_F(StatusBarTest, TagsAndSpeed) {
  struct Case {
    uint8_t multitasker, emulation;
    int32_t speed;
    const char* columns44to58;
  };
  const Case cases[] = {
      {0, 0, 0, "     Local Mono"},      {1, 1, 2400, "  DV  2400 Ansi"},
      {2, 2, 115200, "OS/2115200 Avt0"}, {3, 1, 9600, " Win  9600 Ansi"},
      {4, 3, 300, "       300     "},
  };
  for (const Case& c : cases) {
    Bar("Gandalf", "John Smith", c.speed, c.emulation, c.multitasker);
    EXPECT_EQ(RowText(25, 44, 58), c.columns44to58) << int(c.multitasker);
  }
}

TEST_F(StatusBarTest, WindowAroundTheBar) {
  struct Case {
    int cursor_row;  // whole screen, window 1-25 before
    int scrolls;
    int row_after;
  };
  const Case cases[] = {{25, 2, 23}, {24, 1, 22}, {23, 0, 23}, {10, 0, 10}};
  for (const Case& c : cases) {
    VideoMemory() = platform::ScreenCells{};
    Console().SetWindow(platform::ScreenColumn(1), platform::ScreenRow(1),
                        platform::ScreenColumn(80), platform::ScreenRow(25));
    for (int row = 1; row <= 25; ++row)
      PutScreenText(platform::ScreenColumn(1), platform::ScreenRow(row),
                    "row" + std::to_string(row), platform::TextAttribute(7));
    TheDoor().StatusRowDrawn = 0;
    Console().GotoXY(platform::WindowColumn(7), platform::WindowRow(c.cursor_row));
    Bar("Gandalf", "John Smith", 0, 1, 0);
    platform::TextWindow window = support::WindowReached();
    EXPECT_EQ(window.top, platform::ScreenRow(1));
    EXPECT_EQ(window.bottom, platform::ScreenRow(23));
    EXPECT_EQ(window.left, platform::ScreenColumn(1));
    EXPECT_EQ(window.right, platform::ScreenColumn(80));
    EXPECT_EQ(VideoMemory().cursor_row, platform::ScreenRow(c.row_after)) << c.cursor_row;
    EXPECT_EQ(VideoMemory().cursor_column, platform::ScreenColumn(7)) << c.cursor_row;
    EXPECT_EQ(RowText(1, 1, 5), "row" + std::to_string(1 + c.scrolls) + (c.scrolls < 9 ? " " : ""))
        << c.cursor_row;
  }
}

TEST_F(StatusBarTest, BarOnTopRowsAndNone) {
  TheDoor().StatusRow = 1;
  DrawStatusLine();
  EXPECT_EQ(support::WindowReached().top, platform::ScreenRow(3));
  EXPECT_EQ(support::WindowReached().bottom, platform::ScreenRow(25));
  EXPECT_EQ(RowText(1, 61, 73), "KP:      TL: ");

  TheDoor().StatusRow = 25;
  DrawStatusLine();
  EXPECT_EQ(RowText(1), std::string(80, ' '));  // the old bar is gone
  EXPECT_EQ(AttrAt(1, 1), 0x07);
  EXPECT_EQ(support::WindowReached().bottom, platform::ScreenRow(23));

  TheDoor().StatusRow = 0;
  DrawStatusLine();
  EXPECT_EQ(RowText(25), std::string(80, ' '));
  EXPECT_EQ(AttrAt(40, 25), 0x07);
  EXPECT_EQ(support::WindowReached().bottom, platform::ScreenRow(25));
  EXPECT_EQ(TheDoor().StatusRowDrawn, 0);

  Console().SetWindow(platform::ScreenColumn(1), platform::ScreenRow(5), platform::ScreenColumn(80),
                      platform::ScreenRow(20));
  TheDoor().StatusRow = 30;  // no such row: the window stays as it is
  DrawStatusLine();
  EXPECT_EQ(support::WindowReached().top, platform::ScreenRow(5));
  EXPECT_EQ(support::WindowReached().bottom, platform::ScreenRow(20));
}

}  // namespace
