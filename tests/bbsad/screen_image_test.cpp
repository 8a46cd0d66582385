#include "bbsad/screen_image.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/screen/screen_cells.h"
#include "platform/terminal/terminal_state.h"

namespace bbsad {
namespace {

using platform::Cell;
using platform::VideoMemory;

constexpr Cell kUntouched{'.', 0x5A};
constexpr int kStart = 1 * 80 + 1;  // column 2, row 2

class ScreenImageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::ResetTerminalForTests();
    VideoMemory().cells.fill(kUntouched);
  }
  void Unpack(const std::vector<uint8_t>& bytes, int destination = kStart) {
    UnpackScreenImage(bytes.data(), destination, static_cast<uint16_t>(bytes.size()));
  }
  static Cell At(int column, int row) {
    return VideoMemory().At(platform::ScreenColumn(column), platform::ScreenRow(row));
  }
  static int Touched() {
    int n = 0;
    for (const Cell& c : VideoMemory().cells) n += !(c == kUntouched);
    return n;
  }
};

struct DecodeCase {
  const char* name;
  std::vector<uint8_t> bytes;
  // Expected cells from column 2 of row 2 on, then how many cells in all change.
  std::vector<Cell> cells;
  int touched;
};

TEST_F(ScreenImageTest, EachCode) {
  const std::vector<DecodeCase> cases = {
      {"length 0", {}, {}, 0},
      {"character in attribute 0", {'A'}, {{'A', 0x00}}, 1},
      {"foreground", {14, 'A', 255}, {{'A', 0x0E}, {255, 0x0E}}, 2},
      {"background keeps foreground", {12, 17, 'x'}, {{'x', 0x1C}}, 1},
      {"foreground keeps background and blink", {18, 27, 9, 'x'}, {{'x', 0xA9}}, 1},
      {"background keeps foreground and blink", {27, 5, 23, 16, 'x'}, {{'x', 0x85}}, 1},
      {"two 27s cancel", {11, 27, 27, 'x'}, {{'x', 0x0B}}, 1},
      {"28-31 do nothing", {7, 28, 29, 30, 31, 'x'}, {{'x', 0x07}}, 1},
      {"space run of 1", {3, 25, 0, 'x'}, {{' ', 0x03}, {'x', 0x03}}, 2},
      {"character run of 1", {3, 26, 0, 0xDB, 'x'}, {{0xDB, 0x03}, {'x', 0x03}}, 2},
      {"run writes codes below 32", {14, 26, 2, 0x0F}, {{0x0F, 14}, {0x0F, 14}, {0x0F, 14}}, 3},
      {"run of a control code that would act", {26, 0, 24, 'x'}, {{24, 0}, {'x', 0}}, 2},
      {"space run operand past the end", {'x', 25}, {{'x', 0}}, 1},
      {"character run missing its character", {'x', 26, 5}, {{'x', 0}}, 1},
      {"character run missing both operands", {'x', 26}, {{'x', 0}}, 1},
  };
  for (const DecodeCase& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    Unpack(c.bytes);
    for (size_t i = 0; i < c.cells.size(); ++i)
      EXPECT_EQ(At(2 + static_cast<int>(i), 2), c.cells[i]) << "cell " << i;
    EXPECT_EQ(Touched(), c.touched);
  }
}

TEST_F(ScreenImageTest, RunOf256CoversFullRowsAndWrapsWithoutClipping) {
  Unpack({4, 25, 255, 'y'});
  // 256 cells from column 2 of row 2: rows 2-4 to column 17 of row 5.
  EXPECT_EQ(At(2, 2), (Cell{' ', 4}));
  EXPECT_EQ(At(80, 2), (Cell{' ', 4}));
  EXPECT_EQ(At(1, 3), (Cell{' ', 4}));
  EXPECT_EQ(At(17, 5), (Cell{' ', 4}));
  EXPECT_EQ(At(18, 5), (Cell{'y', 4}));
  EXPECT_EQ(At(1, 2), kUntouched);
  EXPECT_EQ(Touched(), 257);
  SetUp();
  Unpack({26, 255, '#'});
  EXPECT_EQ(Touched(), 256);
}

TEST_F(ScreenImageTest, NextRowReturnsToThePicturesFirstColumn) {
  Unpack({7, 'a', 'b', 'c', 24, 'd', 24, 24, 'e'});
  EXPECT_EQ(At(2, 2).ch, 'a');
  EXPECT_EQ(At(4, 2).ch, 'c');
  EXPECT_EQ(At(2, 3), (Cell{'d', 7}));
  EXPECT_EQ(At(1, 3), kUntouched);
  EXPECT_EQ(At(2, 4), kUntouched);
  EXPECT_EQ(At(2, 5), (Cell{'e', 7}));
  EXPECT_EQ(Touched(), 5);
}

TEST_F(ScreenImageTest, NothingIsWrittenOutsideTheScreen) {
  // From the last row: a run past the last cell, then rows further down.
  std::vector<uint8_t> bytes = {15, 26, 255, '#', 24, 'x', 24, 24, 25, 255};
  Unpack(bytes, 24 * 80 + 69);
  EXPECT_EQ(At(70, 25), (Cell{'#', 15}));
  EXPECT_EQ(At(80, 25), (Cell{'#', 15}));
  EXPECT_EQ(Touched(), 11);
  // A destination before the screen writes only what falls on it.
  SetUp();
  Unpack({26, 9, '#'}, -5);
  EXPECT_EQ(Touched(), 5);
  EXPECT_EQ(At(5, 1).ch, '#');
}

}  // namespace
}  // namespace bbsad
