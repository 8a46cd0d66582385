// The renderer, checked through a terminal emulator: what it sends must make a
// terminal show the video memory, and cost nothing when nothing changed.
#include "platform/screen/frame_renderer.h"

#include <gtest/gtest.h>

#include <type_traits>

#include "platform/screen/cp437.h"
#include "support/vterm_view.h"

namespace platform {
namespace {

using platform_test::VtermView;

// The pen's place is the terminal's: neither a bare number nor a screen place goes in.
static_assert(std::is_same_v<decltype(TerminalPen::row), TerminalRow>);
static_assert(std::is_same_v<decltype(TerminalPen::column), TerminalColumn>);
static_assert(!std::is_assignable_v<decltype(TerminalPen::row)&, int>);
static_assert(!std::is_assignable_v<decltype(TerminalPen::row)&, ScreenRow>);
static_assert(!std::is_assignable_v<decltype(TerminalPen::column)&, int>);
static_assert(!std::is_assignable_v<decltype(TerminalPen::column)&, ScreenColumn>);

// Every code and every attribute (128 colour pairs, with and without blink).
ScreenCells AllCodesAndColours() {
  ScreenCells s;
  for (int i = 0; i < kCellCount; ++i) {
    s.cells[i].ch = static_cast<uint8_t>(i * 7);
    s.cells[i].attr = static_cast<uint8_t>(i);
  }
  s.cursor_column = ScreenColumn(40);
  s.cursor_row = ScreenRow(12);
  return s;
}

// A blank shows only its background: its foreground and blink are nobody's business.
bool Blank(const Cell& c) {
  return c.ch == ' ' || c.ch == 0 || c.ch == 0xFF;
}

void ExpectShows(const VtermView& vt, const ScreenCells& s) {
  int wrong = 0;
  for (int row = 1; row <= kRows; ++row) {
    for (int column = 1; column <= kColumns; ++column) {
      const Cell& c = s.At(ScreenColumn(column), ScreenRow(row));
      bool ink_ok = Blank(c) || (vt.Fg(column, row) == (c.attr & 0x0F) &&
                                 vt.Blink(column, row) == ((c.attr & 0x80) != 0));
      bool ok = vt.CharAt(column, row) == Cp437CodePoint(c.ch) && ink_ok &&
                vt.Bg(column, row) == ((c.attr >> 4) & 0x07) && !vt.Bold(column, row);
      if (!ok && ++wrong <= 5) {
        ADD_FAILURE() << "cell " << column << "," << row << " code " << int(c.ch) << " attr "
                      << int(c.attr) << ": shows U+" << std::hex << vt.CharAt(column, row)
                      << std::dec << " fg " << vt.Fg(column, row) << " bg " << vt.Bg(column, row)
                      << " blink " << vt.Blink(column, row);
      }
    }
  }
  EXPECT_EQ(wrong, 0);
  if (s.CursorVisible()) {
    EXPECT_EQ(vt.CursorColumn(), s.cursor_column.value);
    EXPECT_EQ(vt.CursorRow(), s.cursor_row.value);
  }
}

uint32_t Packed(const Rgb& c) {
  return (uint32_t{c.red} << 16) | (uint32_t{c.green} << 8) | c.blue;
}

DacPalette GreyRamp(int shift) {
  DacPalette dac{};
  for (int i = 0; i < 256; ++i) {
    uint8_t v = static_cast<uint8_t>((i + shift) & 0x3F);
    dac[i] = DacEntry{v, static_cast<uint8_t>(63 - v), static_cast<uint8_t>(v / 2)};
  }
  return dac;
}

TEST(FrameRenderer, FullFrameThenDiffThenTrueColourShowTheVideoMemory) {
  VtermView vt;
  TerminalPen pen;
  FrameStyle style;
  ScreenCells first = AllCodesAndColours();
  std::string full = RenderFrame(nullptr, first, style, pen);
  vt.Feed(full);
  ExpectShows(vt, first);

  // A second frame on top of the first: only what changed is sent.
  ScreenCells second = first;
  for (int i = 0; i < kCellCount; i += 37) second.cells[i] = Cell{'#', 0x1E};
  second.At(ScreenColumn(80), ScreenRow(25)) = Cell{'Z', 0xCF};
  second.cursor_column = ScreenColumn(80);
  second.cursor_row = ScreenRow(25);
  std::string diff = RenderFrame(&first, second, style, pen);
  vt.Feed(diff);
  ExpectShows(vt, second);
  EXPECT_LT(diff.size(), full.size() / 4);

  // 24-bit colours from the DAC: every cell is repainted in its DAC colours.
  FrameStyle truecolour;
  truecolour.mode = ColourMode::kTrueColour;
  truecolour.colours = TextColoursFromDac(GreyRamp(0));
  std::string repaint = RenderFrame(&second, second, truecolour, pen);
  vt.Feed(repaint);
  for (int i = 0; i < kCellCount; ++i) {
    int column = i % kColumns + 1;
    int row = i / kColumns + 1;
    const Cell& c = second.cells[i];
    if (!Blank(c)) {
      ASSERT_EQ(vt.FgRgb(column, row), Packed(truecolour.colours[c.attr & 0x0F])) << i;
      ASSERT_EQ(vt.Blink(column, row), (c.attr & 0x80) != 0) << i;
    }
    ASSERT_EQ(vt.BgRgb(column, row), Packed(truecolour.colours[(c.attr >> 4) & 7])) << i;
    ASSERT_EQ(vt.CharAt(column, row), Cp437CodePoint(c.ch)) << i;
  }

  // One fade step changes one colour: only the cells in that colour are sent.
  FrameStyle faded = truecolour;
  faded.colours[1] = Rgb{1, 2, 3};
  std::string step = RenderFrame(&second, second, faded, pen);
  vt.Feed(step);
  EXPECT_LT(step.size(), repaint.size() / 3);  // a fifth of the cells use colour 1
  for (int i = 0; i < kCellCount; ++i) {
    const Cell& c = second.cells[i];
    if (Blank(c)) continue;
    ASSERT_EQ(vt.FgRgb(i % kColumns + 1, i / kColumns + 1), Packed(faded.colours[c.attr & 0x0F]))
        << i;
  }
}

// A fade in 24-bit colour: blanks whose foreground alone changed stay as they
// are; a changed background and every inked cell are repainted.
TEST(FrameRenderer, TrueColourStepSkipsWhatCannotBeSeen) {
  FrameStyle style;
  style.mode = ColourMode::kTrueColour;
  style.colours = TextColoursFromDac(GreyRamp(0));
  style.colours[0] = Rgb{0, 0, 0};
  ScreenCells s;  // light grey blanks on black
  s.At(ScreenColumn(1), ScreenRow(1)) = Cell{0, 0x0C};
  s.At(ScreenColumn(2), ScreenRow(1)) = Cell{0xFF, 0x0C};
  s.At(ScreenColumn(10), ScreenRow(5)) = Cell{'A', 0x09};
  s.At(ScreenColumn(11), ScreenRow(5)) = Cell{' ', 0x19};
  s.At(ScreenColumn(12), ScreenRow(5)) = Cell{'B', 0x09};
  TerminalPen pen;
  VtermView vt;
  vt.Feed(RenderFrame(nullptr, s, style, pen));

  FrameStyle dimmer = style;
  for (int c = 1; c < 16; ++c) dimmer.colours[c] = Rgb{uint8_t(c), uint8_t(c), uint8_t(c)};
  std::string step = RenderFrame(&s, s, dimmer, pen);
  vt.Feed(step);
  EXPECT_EQ(vt.FgRgb(10, 5), 0x090909u);
  EXPECT_EQ(vt.FgRgb(12, 5), 0x090909u);
  EXPECT_EQ(vt.BgRgb(11, 5), 0x010101u) << "a blank's background is seen";
  EXPECT_EQ(vt.CharAt(11, 5), U' ');
  EXPECT_LT(step.size(), 60u) << "three cells, not the screen's blanks";

  // An empty screen fading on black sends nothing at all.
  ScreenCells empty;
  TerminalPen fresh;
  RenderFrame(nullptr, empty, style, fresh);
  EXPECT_EQ(RenderFrame(&empty, empty, dimmer, fresh), "");
}

size_t ColourCodes(const std::string& bytes) {
  size_t count = 0;
  for (size_t at = bytes.find("\x1b["); at != std::string::npos; at = bytes.find("\x1b[", at + 1)) {
    size_t end = bytes.find_first_not_of("0123456789;", at + 2);
    if (end != std::string::npos && bytes[end] == 'm') ++count;
  }
  return count;
}

// A shaded logo alternates its colours from cell to cell; a fade step sets
// each colour once and visits its cells, instead of a code for every cell.
TEST(FrameRenderer, TrueColourStepSetsEachColourOnce) {
  ScreenCells s;
  for (int row = 2; row <= 13; ++row)
    for (int column = 3; column <= 73; ++column)
      s.At(ScreenColumn(column), ScreenRow(row)) =
          Cell{0xC4, static_cast<uint8_t>((column + row) % 3 == 0 ? 0x0F : 0x09)};
  FrameStyle style;
  style.mode = ColourMode::kTrueColour;
  style.colours = TextColoursFromDac(GreyRamp(0));
  style.colours[0] = Rgb{0, 0, 0};
  TerminalPen pen;
  VtermView vt;
  vt.Feed(RenderFrame(nullptr, s, style, pen));
  FrameStyle step = style;
  step.colours[9] = Rgb{9, 9, 9};
  step.colours[15] = Rgb{15, 15, 15};
  std::string bytes = RenderFrame(&s, s, step, pen);
  vt.Feed(bytes);
  EXPECT_LE(ColourCodes(bytes), 2u);
  for (int row = 2; row <= 13; ++row)
    for (int column = 3; column <= 73; ++column)
      ASSERT_EQ(vt.FgRgb(column, row), (column + row) % 3 == 0 ? 0x0F0F0Fu : 0x090909u)
          << column << "," << row;
  EXPECT_EQ(vt.CursorColumn(), s.cursor_column.value);
  EXPECT_EQ(vt.CursorRow(), s.cursor_row.value);
}

struct ModeCase {
  ColourMode mode;
  const char* name;
};

void PrintTo(const ModeCase& m, std::ostream* os) {
  *os << m.name;
}

class NoChange : public ::testing::TestWithParam<ModeCase> {};

TEST_P(NoChange, SendsNothingTheSecondTime) {
  FrameStyle style;
  style.mode = GetParam().mode;
  style.colours = TextColoursFromDac(GreyRamp(5));
  ScreenCells s = AllCodesAndColours();
  TerminalPen pen;
  EXPECT_FALSE(RenderFrame(nullptr, s, style, pen).empty());
  EXPECT_EQ(RenderFrame(&s, s, style, pen), "");
  EXPECT_EQ(RenderFrame(&s, s, style, pen), "");
  s.cursor_start = 0x20;  // hiding the cursor is one change, once
  EXPECT_EQ(RenderFrame(&s, s, style, pen), "\x1b[?25l");
  EXPECT_EQ(RenderFrame(&s, s, style, pen), "");
}

INSTANTIATE_TEST_SUITE_P(Modes, NoChange,
                         ::testing::Values(ModeCase{ColourMode::kPc16, "Pc16"},
                                           ModeCase{ColourMode::kMonochrome, "Monochrome"},
                                           ModeCase{ColourMode::kTrueColour, "TrueColour"}),
                         [](const auto& info) { return std::string(info.param.name); });

// A door screen: text in the window, the bar on row 25, the cursor after a prompt.
ScreenCells DoorScreen() {
  ScreenCells s;
  for (int column = 1; column <= kColumns; ++column)
    s.At(ScreenColumn(column), ScreenRow(25)) = Cell{' ', 0x1F};
  const std::string bar =
      " Gandalf  John Smith                          2400 Ansi  KP: 00:00 TL: 00:05:00";
  for (size_t i = 0; i < bar.size() && i < 80; ++i)
    s.At(ScreenColumn(static_cast<int>(i) + 1), ScreenRow(25)).ch = bar[i];
  const std::string text = " You ventured out of town and found a path leading";
  for (size_t i = 0; i < text.size(); ++i)
    s.At(ScreenColumn(static_cast<int>(i) + 1), ScreenRow(3)) = Cell{uint8_t(text[i]), 0x02};
  s.cursor_column = ScreenColumn(3);
  s.cursor_row = ScreenRow(10);
  return s;
}

TEST(FrameRenderer, OneStatusFieldCostsAFewDozenBytes) {
  FrameStyle style;
  TerminalPen pen;
  ScreenCells before = DoorScreen();
  VtermView vt;
  vt.Feed(RenderFrame(nullptr, before, style, pen));
  ScreenCells after = before;
  const std::string left = "00:04:59";
  for (int i = 0; i < 8; ++i)
    after.At(ScreenColumn(73 + i), ScreenRow(25)).ch = static_cast<uint8_t>(left[i]);
  std::string bytes = RenderFrame(&before, after, style, pen);
  vt.Feed(bytes);
  EXPECT_LE(bytes.size(), 36u) << bytes;
  ExpectShows(vt, after);
}

TEST(FrameRenderer, ReusesThePenAcrossCellsOfOneColour) {
  FrameStyle style;
  TerminalPen pen;
  ScreenCells s;  // blanks in light grey on black
  std::string bytes = RenderFrame(nullptr, s, style, pen);
  size_t sgr = 0;
  for (size_t at = bytes.find("\x1b["); at != std::string::npos; at = bytes.find("\x1b[", at + 1)) {
    size_t end = bytes.find_first_of("@ABCDEFGHJKlmh", at + 2);
    if (end != std::string::npos && bytes[end] == 'm') ++sgr;
  }
  EXPECT_EQ(sgr, 1u) << "one colour for the whole screen";
  // 2000 blanks, the rows' line ends and the first colour; no addressing per row.
  EXPECT_LT(bytes.size(), 2000u + 25 * 2 + 40);
}

struct MoveCase {
  const char* name;
  int from_column, from_row;  // where the pen is
  int column, row;            // the one cell that changes
  std::string expected;       // bytes before the new glyph
};

void PrintTo(const MoveCase& m, std::ostream* os) {
  *os << m.name;
}

class ShortMoves : public ::testing::TestWithParam<MoveCase> {};

TEST_P(ShortMoves, PreferControlCodesOverAddressing) {
  const MoveCase& m = GetParam();
  FrameStyle style;
  TerminalPen pen;
  ScreenCells before;
  before.cursor_start = 0x20;  // hidden: only the cell is drawn
  RenderFrame(nullptr, before, style, pen);
  pen.row = TerminalRow(m.from_row);
  pen.column = TerminalColumn(m.from_column);
  ScreenCells after = before;
  after.At(ScreenColumn(m.column), ScreenRow(m.row)).ch = 'X';
  EXPECT_EQ(RenderFrame(&before, after, style, pen), m.expected + "X");
  EXPECT_EQ(pen.row, TerminalRow(m.row));
  EXPECT_EQ(pen.column, TerminalColumn(m.column + 1));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ShortMoves,
    ::testing::Values(MoveCase{"AlreadyThere", 5, 3, 5, 3, ""},
                      MoveCase{"StartOfTheRow", 10, 3, 1, 3, "\r"},
                      MoveCase{"ALittleBack", 10, 3, 8, 3, "\b\b"},
                      MoveCase{"StartOfTheNextRow", 10, 3, 1, 4, "\r\n"},
                      MoveCase{"StraightDown", 10, 3, 10, 5, "\n\n"},
                      MoveCase{"OverBlanksOfTheSameColour", 5, 3, 8, 3, "   "},
                      MoveCase{"FarRight", 5, 3, 40, 3, "\x1b[35C"},
                      MoveCase{"Up", 5, 20, 5, 2, "\x1b[18A"},
                      MoveCase{"PenLost", -1, -1, 70, 20, "\x1b[20;70H"},
                      MoveCase{"WrapPendingAfterColumn80", -1, 7, 1, 8, "\r\n"},
                      MoveCase{"AddressingIsShorter", 60, 24, 2, 1, "\x1b[1;2H"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(FrameRenderer, CursorFollowsTheScreenAndItsVisibility) {
  FrameStyle style;
  TerminalPen pen;
  VtermView vt;
  ScreenCells s;
  s.cursor_column = ScreenColumn(12);
  s.cursor_row = ScreenRow(7);
  vt.Feed(RenderFrame(nullptr, s, style, pen));
  EXPECT_TRUE(vt.CursorVisible());
  EXPECT_EQ(vt.CursorColumn(), 12);
  EXPECT_EQ(vt.CursorRow(), 7);
  ScreenCells hidden = s;
  hidden.cursor_start = 0x10;
  vt.Feed(RenderFrame(&s, hidden, style, pen));
  EXPECT_FALSE(vt.CursorVisible());
  ScreenCells moved = s;
  moved.cursor_column = ScreenColumn(1);
  moved.cursor_row = ScreenRow(25);
  vt.Feed(RenderFrame(&hidden, moved, style, pen));
  EXPECT_TRUE(vt.CursorVisible());
  EXPECT_EQ(vt.CursorColumn(), 1);
  EXPECT_EQ(vt.CursorRow(), 25);
}

TEST(FrameRenderer, CursorShapeFollowsTheBiosShape) {
  FrameStyle style;
  TerminalPen pen;
  ScreenCells underline;  // scan lines 6-7, as the BIOS starts
  std::string first = RenderFrame(nullptr, underline, style, pen);
  EXPECT_NE(first.find("\x1b[3 q"), std::string::npos) << first;
  EXPECT_EQ(RenderFrame(&underline, underline, style, pen), "") << "sent once";
  ScreenCells block = underline;
  block.cursor_start = 0x00;
  EXPECT_EQ(RenderFrame(&underline, block, style, pen), "\x1b[1 q");
  ScreenCells hidden = block;
  hidden.cursor_start = 0x10;
  EXPECT_EQ(RenderFrame(&block, hidden, style, pen), "\x1b[?25l") << "no shape while hidden";
  style.cursor_shapes = false;
  TerminalPen console_pen;
  EXPECT_EQ(RenderFrame(nullptr, underline, style, console_pen).find(" q"), std::string::npos);
}

TEST(FrameRenderer, TerminalRowsKeepTheStatusBarVisible) {
  struct Case {
    int screen_row;
    int terminal_rows;
    bool bar_shown;
    int terminal_row;  // 0: not shown
  };
  const Case cases[] = {{1, 24, true, 1},   {23, 24, true, 23},  {24, 24, true, 0},
                        {25, 24, true, 24}, {25, 50, true, 25},  {21, 20, true, 0},
                        {25, 20, true, 20}, {0, 25, true, 0},    {24, 24, false, 24},
                        {25, 24, false, 0}, {20, 20, false, 20}, {25, 25, false, 25}};
  for (const Case& c : cases) {
    EXPECT_EQ(TerminalRowOf(ScreenRow(c.screen_row), c.terminal_rows, c.bar_shown),
              TerminalRow(c.terminal_row))
        << "screen row " << c.screen_row << " on " << c.terminal_rows << " rows";
  }
}

void PutRow(ScreenCells& s, int row, const std::string& text, uint8_t attr) {
  for (size_t i = 0; i < text.size(); ++i)
    s.At(ScreenColumn(static_cast<int>(i) + 1), ScreenRow(row)) =
        Cell{static_cast<uint8_t>(text[i]), attr};
}

TEST(FrameRenderer, BlankBarRowGivesWayToTheRowItWouldHide) {
  ScreenCells s;
  EXPECT_TRUE(BarRowShown(s, 24)) << "both blank";
  PutRow(s, 24, "call now", 0x0E);
  EXPECT_FALSE(BarRowShown(s, 24));
  EXPECT_TRUE(BarRowShown(s, 25));
  EXPECT_TRUE(BarRowShown(s, 30));
  EXPECT_TRUE(BarRowShown(s, 20)) << "row 20 is blank";
  PutRow(s, 20, "text", 0x07);
  EXPECT_FALSE(BarRowShown(s, 20));
  PutRow(s, 25, "  ", 0x10);  // a coloured background is something
  EXPECT_TRUE(BarRowShown(s, 24));
}

TEST(FrameRenderer, On24RowsTheLastRowFollowsWhatIsShownThere) {
  FrameStyle style;
  style.rows = 24;
  TerminalPen pen;
  VtermView vt(24, 80);
  ScreenCells ad;
  PutRow(ad, 24, "Still reading!? call now", 0x0E);
  vt.Feed(RenderFrame(nullptr, ad, style, pen));
  EXPECT_EQ(vt.RowText(24).substr(0, 24), "Still reading!? call now");
  ScreenCells bar = ad;
  PutRow(bar, 25, " Bar", 0x1F);
  vt.Feed(RenderFrame(&ad, bar, style, pen));
  EXPECT_EQ(vt.RowText(24).substr(0, 24), " Bar" + std::string(20, ' ')) << "row 25 wins";
  EXPECT_EQ(vt.Bg(2, 24), 1);
  vt.Feed(RenderFrame(&bar, ad, style, pen));
  EXPECT_EQ(vt.RowText(24).substr(0, 24), "Still reading!? call now");
  EXPECT_EQ(vt.Bg(2, 24), 0);
  EXPECT_EQ(RenderFrame(&ad, ad, style, pen), "") << "nothing changed";
}

struct SizeCase {
  int rows, columns;
};

void PrintTo(const SizeCase& s, std::ostream* os) {
  *os << s.rows << " rows, " << s.columns << " columns";
}

class TerminalSizes : public ::testing::TestWithParam<SizeCase> {};

TEST_P(TerminalSizes, DrawAtTheTopLeft) {
  const SizeCase& size = GetParam();
  VtermView vt(size.rows, size.columns);
  vt.Feed("\x1b[H\x1b[2J");
  FrameStyle style;
  style.rows = size.rows;
  style.columns = size.columns;
  TerminalPen pen;
  ScreenCells s;
  for (int row = 1; row <= kRows; ++row)
    for (int column = 1; column <= kColumns; ++column)
      s.At(ScreenColumn(column), ScreenRow(row)) = Cell{static_cast<uint8_t>('A' + row - 1), 0x07};
  s.cursor_column = ScreenColumn(5);
  s.cursor_row = ScreenRow(25);
  vt.Feed(RenderFrame(nullptr, s, style, pen));
  int shown_rows = size.rows < kRows ? size.rows : kRows;
  for (int row = 1; row <= shown_rows; ++row) {
    int screen_row = row == shown_rows ? kRows : row;
    EXPECT_EQ(vt.CharAt(1, row), uint32_t('A' + screen_row - 1)) << row;
    EXPECT_EQ(vt.CharAt(80, row), uint32_t('A' + screen_row - 1)) << row;
    if (size.columns > 80) {
      EXPECT_EQ(vt.CharAt(81, row), uint32_t(' ')) << row;
    }
  }
  if (size.rows > kRows) {
    EXPECT_EQ(vt.CharAt(1, 26), uint32_t(' '));
  }
  EXPECT_EQ(vt.CursorRow(), shown_rows);
  EXPECT_EQ(vt.CursorColumn(), 5);
}

INSTANTIATE_TEST_SUITE_P(Sizes, TerminalSizes,
                         ::testing::Values(SizeCase{25, 80}, SizeCase{24, 80}, SizeCase{40, 120}),
                         [](const auto& info) {
                           return "Rows" + std::to_string(info.param.rows) + "Columns" +
                                  std::to_string(info.param.columns);
                         });

struct MonoCase {
  const char* name;
  uint8_t attr;
  bool visible, bold, underline, reverse, blink;
};

void PrintTo(const MonoCase& m, std::ostream* os) {
  *os << m.name;
}

class Monochrome : public ::testing::TestWithParam<MonoCase> {};

TEST_P(Monochrome, ShowsAttributesAsTheMonochromeAdapterDid) {
  const MonoCase& m = GetParam();
  FrameStyle style;
  style.mode = ColourMode::kMonochrome;
  TerminalPen pen;
  ScreenCells s;
  s.At(ScreenColumn(1), ScreenRow(1)) = Cell{'M', m.attr};
  s.At(ScreenColumn(2), ScreenRow(1)) =
      Cell{'n', 0x07};  // normal after it: every attribute must be switched off
  VtermView vt;
  vt.Feed(RenderFrame(nullptr, s, style, pen));
  EXPECT_EQ(vt.CharAt(1, 1), m.visible ? uint32_t('M') : uint32_t(' '));
  EXPECT_EQ(vt.Bold(1, 1), m.bold);
  EXPECT_EQ(vt.Underline(1, 1), m.underline);
  EXPECT_EQ(vt.Reverse(1, 1), m.reverse);
  EXPECT_EQ(vt.Blink(1, 1), m.blink);
  EXPECT_EQ(vt.Fg(1, 1), -2) << "no colours";
  EXPECT_EQ(vt.Bg(1, 1), -2);
  EXPECT_FALSE(vt.Bold(2, 1) || vt.Underline(2, 1) || vt.Reverse(2, 1) || vt.Blink(2, 1));
}

INSTANTIATE_TEST_SUITE_P(
    Attributes, Monochrome,
    ::testing::Values(MonoCase{"Normal", 0x07, true, false, false, false, false},
                      MonoCase{"Bright", 0x0F, true, true, false, false, false},
                      MonoCase{"Underline", 0x01, true, false, true, false, false},
                      MonoCase{"BrightUnderline", 0x09, true, true, true, false, false},
                      MonoCase{"Reverse", 0x70, true, false, false, true, false},
                      MonoCase{"ReverseBlinking", 0xF0, true, false, false, true, true},
                      MonoCase{"Invisible", 0x00, false, false, false, false, false},
                      MonoCase{"Blinking", 0x87, true, false, false, false, true},
                      MonoCase{"BrightColourIsBright", 0x1E, true, true, false, false, false}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace platform

namespace platform {
namespace {

// The frame left after the end: black backgrounds are the terminal's own, black
// on black stays unseen, every other colour as before; switching to it repaints.
TEST(FrameRenderer, TheLastFrameLeavesBlackToTheTerminalsBackground) {
  for (ColourMode mode : {ColourMode::kPc16, ColourMode::kTrueColour}) {
    SCOPED_TRACE(static_cast<int>(mode));
    ScreenCells s = AllCodesAndColours();
    VtermView vt;
    TerminalPen pen;
    FrameStyle style;
    style.mode = mode;
    style.colours = DefaultTextColours();
    vt.Feed(RenderFrame(nullptr, s, style, pen));
    style.black_as_default = true;
    vt.Feed(RenderFrame(&s, s, style, pen));
    int wrong = 0;
    for (int i = 0; i < kCellCount; ++i) {
      const Cell& c = s.cells[i];
      int column = i % kColumns + 1, row = i / kColumns + 1;
      int bg = (c.attr >> 4) & 0x07, fg = c.attr & 0x0F;
      bool unseen = bg == 0 && fg == 0;
      bool ok =
          vt.Bg(column, row) == (bg == 0 ? -2 : (mode == ColourMode::kPc16 ? bg : -1)) &&
          (Blank(c) || unseen || vt.Fg(column, row) == (mode == ColourMode::kPc16 ? fg : -1)) &&
          vt.CharAt(column, row) == (unseen ? ' ' : Cp437CodePoint(c.ch));
      if (!ok && ++wrong <= 5)
        ADD_FAILURE() << "cell " << column << "," << row << " attr " << int(c.attr) << ": fg "
                      << vt.Fg(column, row) << " bg " << vt.Bg(column, row);
    }
    EXPECT_EQ(wrong, 0);
  }
}

}  // namespace
}  // namespace platform
