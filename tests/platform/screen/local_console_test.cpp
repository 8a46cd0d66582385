#include "platform/screen/local_console.h"

#include <gtest/gtest.h>

#include <string>
#include <type_traits>

#include "support/console_window.h"

namespace platform {
namespace {

// The cursor is placed in window places only: no bare numbers, no screen places,
// no column for a row.
static_assert(
    std::is_invocable_v<decltype(&LocalConsole::GotoXY), LocalConsole&, WindowColumn, WindowRow>);
static_assert(!std::is_invocable_v<decltype(&LocalConsole::GotoXY), LocalConsole&, int, int>);
static_assert(
    !std::is_invocable_v<decltype(&LocalConsole::GotoXY), LocalConsole&, ScreenColumn, ScreenRow>);
static_assert(
    !std::is_invocable_v<decltype(&LocalConsole::GotoXY), LocalConsole&, WindowRow, WindowColumn>);
static_assert(!std::is_invocable_v<decltype(&LocalConsole::SetTextAttr), LocalConsole&, int>);

class ConsoleTest : public ::testing::Test {
 protected:
  std::string Row(int row, int from = 1, int to = kColumns) const {
    std::string out;
    for (int column = from; column <= to; ++column)
      out += static_cast<char>(screen_.At(ScreenColumn(column), ScreenRow(row)).ch);
    return out;
  }

  ScreenCells screen_;
  LocalConsole console_{screen_};
};

TEST_F(ConsoleTest, WritesWithTheAttributeAndAdvances) {
  console_.SetTextAttr(TextAttribute(0x1E));
  console_.WriteText("Hi");
  EXPECT_EQ(screen_.At(ScreenColumn(1), ScreenRow(1)), (Cell{'H', 0x1E}));
  EXPECT_EQ(screen_.At(ScreenColumn(2), ScreenRow(1)), (Cell{'i', 0x1E}));
  EXPECT_EQ(console_.WhereX(), WindowColumn(3));
  EXPECT_EQ(console_.WhereY(), WindowRow(1));
}

TEST_F(ConsoleTest, ControlCodesAct) {
  int bells = 0;
  console_.SetBellHandler([&] { ++bells; });
  console_.WriteText("abc\x07");
  EXPECT_EQ(bells, 1);
  EXPECT_EQ(console_.WhereX(), WindowColumn(4)) << "the bell writes nothing";
  console_.WriteText(
      "\x08\x08"
      "X");
  EXPECT_EQ(Row(1, 1, 3), "aXc") << "8 moves left without erasing";
  console_.WriteText("\r");
  EXPECT_EQ(console_.WhereX(), WindowColumn(1));
  console_.WriteText("\n");
  EXPECT_EQ(console_.WhereX(), WindowColumn(1));
  EXPECT_EQ(console_.WhereY(), WindowRow(2));
  console_.GotoXY(WindowColumn(5), WindowRow(2));
  console_.WriteText("\n");
  EXPECT_EQ(console_.WhereX(), WindowColumn(5)) << "10 goes down only";
  console_.GotoXY(WindowColumn(1), WindowRow(1));
  console_.WriteText("\x08");
  EXPECT_EQ(console_.WhereX(), WindowColumn(1)) << "8 stops at the window's edge";
  console_.WriteText(std::string("\x01\x1b\x00", 3));
  EXPECT_EQ(screen_.At(ScreenColumn(1), ScreenRow(1)).ch, 0x01);
  EXPECT_EQ(screen_.At(ScreenColumn(2), ScreenRow(1)).ch, 0x1B);
  EXPECT_EQ(screen_.At(ScreenColumn(3), ScreenRow(1)).ch, 0x00)
      << "other codes are visible characters";
}

TEST_F(ConsoleTest, WrapsAndScrollsInsideTheWindow) {
  for (int column = 1; column <= kColumns; ++column)
    screen_.At(ScreenColumn(column), ScreenRow(25)) = Cell{'=', 0x70};
  for (int row = 1; row < kRows; ++row) screen_.At(ScreenColumn(1), ScreenRow(row)).ch = '|';
  console_.SetWindow(ScreenColumn(11), ScreenRow(21), ScreenColumn(20),
                     ScreenRow(23));  // ten columns, three rows
  console_.SetTextAttr(TextAttribute(0x02));
  console_.WriteText("0123456789abcdefghijklmnopqrstuvwxyz");
  // 36 characters in rows of ten: the first row scrolled away, the last holds "uvwxyz".
  EXPECT_EQ(Row(21, 11, 20), "abcdefghij");
  EXPECT_EQ(Row(22, 11, 20), "klmnopqrst");
  EXPECT_EQ(Row(23, 11, 20), "uvwxyz    ");
  EXPECT_EQ(screen_.At(ScreenColumn(20), ScreenRow(23)).attr, 0x02)
      << "the new row is blank in the current attribute";
  EXPECT_EQ(console_.WhereX(), WindowColumn(7));
  EXPECT_EQ(console_.WhereY(), WindowRow(3));
  EXPECT_EQ(Row(25), std::string(80, '=')) << "nothing outside the window moves";
  for (int row = 1; row <= kRows - 1; ++row)
    EXPECT_EQ(screen_.At(ScreenColumn(1), ScreenRow(row)).ch, '|') << row;
  EXPECT_EQ(Row(20, 11, 20), std::string(10, ' '));
}

TEST_F(ConsoleTest, LineEndOnTheLastRowScrolls) {
  console_.SetWindow(ScreenColumn(1), ScreenRow(1), ScreenColumn(80), ScreenRow(2));
  console_.WriteText("one");
  console_.WriteLineEnd();
  console_.WriteText("two");
  console_.WriteLineEnd();
  EXPECT_EQ(Row(1, 1, 3), "two");
  EXPECT_EQ(Row(2, 1, 3), "   ");
  EXPECT_EQ(console_.WhereY(), WindowRow(2));
}

TEST_F(ConsoleTest, ClearToEndOfRowStopsAtTheWindow) {
  for (int column = 1; column <= kColumns; ++column)
    screen_.At(ScreenColumn(column), ScreenRow(5)).ch = '#';
  console_.SetWindow(ScreenColumn(1), ScreenRow(1), ScreenColumn(40), ScreenRow(24));
  console_.GotoXY(WindowColumn(31), WindowRow(5));
  console_.SetTextAttr(TextAttribute(0x47));
  console_.ClearToEndOfRow();
  EXPECT_EQ(Row(5, 1, 30), std::string(30, '#'));
  EXPECT_EQ(Row(5, 31, 40), std::string(10, ' '));
  EXPECT_EQ(screen_.At(ScreenColumn(35), ScreenRow(5)).attr, 0x47);
  EXPECT_EQ(Row(5, 41, 80), std::string(40, '#'));
  EXPECT_EQ(console_.WhereX(), WindowColumn(31)) << "the cursor stays";
}

TEST_F(ConsoleTest, ClearWindowBlanksOnlyTheWindow) {
  for (auto& c : screen_.cells) c = Cell{'#', 0x07};
  console_.SetWindow(ScreenColumn(1), ScreenRow(1), ScreenColumn(80), ScreenRow(23));
  console_.GotoXY(WindowColumn(10), WindowRow(10));
  console_.SetTextAttr(TextAttribute(0x10));
  console_.ClearWindow();
  EXPECT_EQ(Row(1), std::string(80, ' '));
  EXPECT_EQ(Row(23), std::string(80, ' '));
  EXPECT_EQ(screen_.At(ScreenColumn(40), ScreenRow(12)).attr, 0x10);
  EXPECT_EQ(Row(24), std::string(80, '#'));
  EXPECT_EQ(console_.WhereX(), WindowColumn(1));
  EXPECT_EQ(console_.WhereY(), WindowRow(1));
}

struct GotoCase {
  const char* name;
  int column, row;
  bool moves;
};

void PrintTo(const GotoCase& g, std::ostream* os) {
  *os << g.name;
}

class GotoXYTest : public ConsoleTest, public ::testing::WithParamInterface<GotoCase> {};

TEST_P(GotoXYTest, PositionsOutsideTheWindowAreIgnored) {
  console_.SetWindow(ScreenColumn(11), ScreenRow(6), ScreenColumn(30), ScreenRow(15));  // 20 x 10
  console_.GotoXY(WindowColumn(2), WindowRow(3));
  console_.GotoXY(WindowColumn(GetParam().column), WindowRow(GetParam().row));
  if (GetParam().moves) {
    EXPECT_EQ(console_.WhereX(), WindowColumn(GetParam().column));
    EXPECT_EQ(console_.WhereY(), WindowRow(GetParam().row));
    EXPECT_EQ(screen_.cursor_column, ScreenColumn(10 + GetParam().column));
    EXPECT_EQ(screen_.cursor_row, ScreenRow(5 + GetParam().row));
  } else {
    EXPECT_EQ(console_.WhereX(), WindowColumn(2));
    EXPECT_EQ(console_.WhereY(), WindowRow(3));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Positions, GotoXYTest,
    ::testing::Values(GotoCase{"TopLeft", 1, 1, true}, GotoCase{"BottomRight", 20, 10, true},
                      GotoCase{"RightOfTheWindow", 21, 1, false},
                      GotoCase{"BelowTheWindow", 1, 11, false}, GotoCase{"ColumnZero", 0, 5, false},
                      GotoCase{"RowZero", 5, 0, false}, GotoCase{"NegativeColumn", -3, 2, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ConsoleTest, InvalidWindowIsIgnored) {
  console_.SetWindow(ScreenColumn(1), ScreenRow(1), ScreenColumn(80), ScreenRow(23));
  struct Window {
    int left, top, right, bottom;
  };
  for (Window w : {Window{0, 1, 80, 25}, Window{1, 1, 81, 25}, Window{10, 5, 9, 6},
                   Window{1, 7, 80, 6}, Window{1, 1, 80, 26}}) {
    console_.SetWindow(ScreenColumn(w.left), ScreenRow(w.top), ScreenColumn(w.right),
                       ScreenRow(w.bottom));
    EXPECT_EQ(support::WindowReached(console_, screen_).bottom, ScreenRow(23));
    EXPECT_EQ(support::WindowReached(console_, screen_).left, ScreenColumn(1));
  }
}

TEST_F(ConsoleTest, EchoSeesEveryCode) {
  std::string echoed;
  console_.SetLineEcho([&](uint8_t c) { echoed += static_cast<char>(c); });
  console_.WriteText("ok\x07");
  console_.WriteLineEnd();
  EXPECT_EQ(echoed, "ok\x07\r\n");
}

}  // namespace
}  // namespace platform
