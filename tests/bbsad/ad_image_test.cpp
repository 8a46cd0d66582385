#include "bbsad/ad_image.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "bbsad/picture_source.h"
#include "bbsad/screen_image.h"
#include "platform/screen/screen_cells.h"
#include "platform/terminal/terminal_state.h"

namespace bbsad {
namespace {

using platform::Cell;
using platform::VideoMemory;

constexpr Cell kUntouched{0xB0, 0x5A};

std::string ReadSource(const std::string& name) {
  std::ifstream in(std::string(SOURCE_DIR) + "/bbsad/picture/" + name, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

bool IsBox(uint8_t ch) {
  return ch == 0xDA || ch == 0xBF || ch == 0xC0 || ch == 0xD9 || ch == 0xC4 || ch == 0xB3;
}

// Which neighbours a box character reaches: up, down, left, right.
struct Reach {
  bool up, down, left, right;
};
Reach ReachOf(uint8_t ch) {
  switch (ch) {
    case 0xDA:
      return {false, true, false, true};
    case 0xBF:
      return {false, true, true, false};
    case 0xC0:
      return {true, false, false, true};
    case 0xD9:
      return {true, false, true, false};
    case 0xC4:
      return {false, false, true, true};
    case 0xB3:
      return {true, true, false, false};
    default:
      return {false, false, false, false};
  }
}

class AdImageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error =
        ParsePicture(ReadSource("ad_picture.txt"), ReadSource("ad_colours.txt"), source_);
    ASSERT_EQ(error, "");
    platform::ResetTerminalForTests();
    VideoMemory().cells.fill(kUntouched);
    UnpackScreenImage(AdImage, 1 * 80 + 1, kAdImageLength);
  }
  static const Cell& At(int column, int row) {
    return VideoMemory().At(platform::ScreenColumn(column), platform::ScreenRow(row));
  }
  static bool Touched(int column, int row) { return !(At(column, row) == kUntouched); }
  Picture source_;
};

TEST_F(AdImageTest, StoredBytesAreTheEncodedSource) {
  std::vector<uint8_t> encoded = EncodeScreenImage(source_);
  std::vector<uint8_t> stored(AdImage, AdImage + kAdImageLength);
  EXPECT_EQ(encoded, stored) << "bbsad/ad_image.cpp is stale: regenerate it with tools/ad_encoder";
}

TEST_F(AdImageTest, DecodesCellForCellToTheSource) {
  ASSERT_EQ(source_.rows.size(), 19u);  // rows 2-20
  for (int row = 1; row <= 25; ++row) {
    for (int column = 1; column <= 80; ++column) {
      SCOPED_TRACE(testing::Message() << "column " << column << ", row " << row);
      int r = row - 2, c = column - 2;
      bool inSource = r >= 0 && r < static_cast<int>(source_.rows.size()) && c >= 0 &&
                      c < static_cast<int>(source_.rows[r].size());
      if (!inSource) {
        EXPECT_FALSE(Touched(column, row));
        continue;
      }
      const PictureCell& want = source_.rows[r][c];
      const Cell& got = At(column, row);
      EXPECT_EQ(got.ch, want.ch);
      if (want.any_foreground)
        EXPECT_EQ(got.attr & 0xF0, 0);
      else
        EXPECT_EQ(got.attr, want.attr);
    }
  }
}

TEST_F(AdImageTest, LeavesAloneWhatThePictureMustNotTouch) {
  for (int column = 1; column <= 80; ++column) {
    EXPECT_FALSE(Touched(column, 1)) << column;
    EXPECT_FALSE(Touched(column, 14)) << column;
    for (int row = 21; row <= 25; ++row) EXPECT_FALSE(Touched(column, row)) << column << "," << row;
  }
  for (int row = 1; row <= 25; ++row) EXPECT_FALSE(Touched(1, row)) << row;
  for (int row = 15; row <= 20; ++row)
    for (int column = 21; column <= 80; ++column) EXPECT_FALSE(Touched(column, row));
}

struct Burst {
  int column, row;
};
constexpr Burst kBursts[] = {{75, 5}, {12, 10}};

bool InBurst(int column, int row) {
  for (const Burst& b : kBursts)
    if (std::abs(column - b.column) <= 5 && std::abs(row - b.row) <= 3) return true;
  return false;
}

TEST_F(AdImageTest, StarBurstsAtTheirCentres) {
  for (const Burst& b : kBursts) {
    SCOPED_TRACE(b.column);
    EXPECT_EQ(At(b.column, b.row), (Cell{0x0F, 14}));
    for (int side : {-1, 1}) {
      EXPECT_EQ(At(b.column + 2 * side, b.row), (Cell{0xC4, 15}));
      EXPECT_EQ(At(b.column + 3 * side, b.row), (Cell{0xC4, 7}));
      EXPECT_EQ(At(b.column, b.row + side), (Cell{0xB3, 15}));
      EXPECT_EQ(At(b.column, b.row + 2 * side), (Cell{0xB3, 7}));
    }
    EXPECT_EQ(At(b.column - 2, b.row - 1), (Cell{'\\', 8}));
    EXPECT_EQ(At(b.column + 2, b.row + 1), (Cell{'\\', 8}));
    EXPECT_EQ(At(b.column + 2, b.row - 1), (Cell{'/', 8}));
    EXPECT_EQ(At(b.column - 2, b.row + 1), (Cell{'/', 8}));
    int dots = 0;
    const std::set<int> dotColours = {1, 9, 3, 0x8B};
    for (int row = b.row - 3; row <= b.row + 3; ++row)
      for (int column = b.column - 5; column <= b.column + 5; ++column) {
        const Cell& cell = At(column, row);
        if (cell.ch != 0xF9 && cell.ch != 0xFA) continue;
        ++dots;
        EXPECT_TRUE(dotColours.count(cell.attr)) << column << "," << row;
      }
    EXPECT_GE(dots, 8);
  }
}

// Shades that stand out on black: no dark blue outlines.
TEST_F(AdImageTest, LogoBandsAreClosedOutlinesInTheShades) {
  const std::set<int> shades = {9, 11, 15};
  int boxCells = 0;
  for (int row = 2; row <= 13; ++row) {
    for (int column = 2; column <= 80; ++column) {
      SCOPED_TRACE(testing::Message() << "column " << column << ", row " << row);
      const Cell& cell = At(column, row);
      if (!Touched(column, row) || cell.ch == ' ' || InBurst(column, row)) continue;
      ASSERT_TRUE(IsBox(cell.ch)) << int(cell.ch);
      EXPECT_TRUE(shades.count(cell.attr)) << int(cell.attr);
      ++boxCells;
      // Every stroke meets a stroke that reaches back.
      Reach reach = ReachOf(cell.ch);
      EXPECT_EQ(reach.right, ReachOf(At(column + 1, row).ch).left);
      EXPECT_EQ(reach.left, ReachOf(At(column - 1, row).ch).right);
      EXPECT_EQ(reach.down, ReachOf(At(column, row + 1).ch).up);
      EXPECT_EQ(reach.up, ReachOf(At(column, row - 1).ch).down);
      // The bands are apart: no outline crosses from row 7 into row 8.
      EXPECT_FALSE(row == 7 && reach.down);
      EXPECT_FALSE(row == 8 && reach.up);
    }
  }
  EXPECT_GT(boxCells, 400);
}

TEST_F(AdImageTest, EachBandStartsWithFlatBoxes) {
  for (int top : {2, 8}) {
    SCOPED_TRACE(top);
    int boxes = 0;
    for (int column = 2; column <= 80; ++column) {
      if (InBurst(column, top) || At(column, top).ch != 0xDA) continue;
      ++boxes;
      EXPECT_EQ(At(column, top + 1).ch, 0xC0) << column;
      int end = column + 1;
      while (At(end, top).ch == 0xC4) {
        EXPECT_EQ(At(end, top + 1).ch, 0xC4) << end;
        ++end;
      }
      EXPECT_EQ(At(end, top).ch, 0xBF) << end;
      EXPECT_EQ(At(end, top + 1).ch, 0xD9) << end;
    }
    EXPECT_GE(boxes, 8);
    for (int column = 2; column <= 80; ++column) {
      if (InBurst(column, top)) continue;
      EXPECT_FALSE(ReachOf(At(column, top + 1).ch).down) << column;
    }
  }
}

// The strokes of a star burst's arms, which are box characters too.
bool IsArm(int column, int row) {
  for (const Burst& b : kBursts) {
    int dx = std::abs(column - b.column), dy = std::abs(row - b.row);
    if ((dy == 0 && (dx == 2 || dx == 3)) || (dx == 0 && (dy == 1 || dy == 2))) return true;
  }
  return false;
}

TEST_F(AdImageTest, LogoBandsSpanTheirColumns) {
  struct Band {
    int top, first, last;
  };
  for (const Band& band : {Band{2, 3, 71}, Band{8, 18, 73}}) {
    SCOPED_TRACE(band.top);
    int first = 81, last = 0;
    for (int row = band.top; row < band.top + 6; ++row)
      for (int column = 1; column <= 80; ++column)
        if (IsBox(At(column, row).ch) && !IsArm(column, row)) {
          first = std::min(first, column);
          last = std::max(last, column);
        }
    EXPECT_EQ(first, band.first);
    EXPECT_EQ(last, band.last);
  }
}

TEST_F(AdImageTest, SixLabelLinesInTheirColours) {
  const char* labels[] = {"SysOp", "Datel", "Modem", "Baud Rate", "Data Access", "Opening Hours"};
  for (int i = 0; i < 6; ++i) {
    int row = 15 + i;
    SCOPED_TRACE(labels[i]);
    uint8_t colour = i % 2 == 0 ? 11 : 9;
    std::string text;
    for (int column = 3; column <= 20; ++column) {
      text += static_cast<char>(At(column, row).ch);
      EXPECT_EQ(At(column, row).attr, colour) << column;
    }
    std::string expected = "\xFE " + std::string(labels[i]);
    expected += std::string(17 - expected.size(), ' ') + ":";
    EXPECT_EQ(text, expected);
  }
}

struct BadSource {
  const char* name;
  std::string art;
  std::string colours;
};

TEST(PictureSource, BadSourcesAreRefusedAndLeaveThePicture) {
  const std::string legend = "w 0F white\n---\n";
  const BadSource cases[] = {
      {"no legend end", "ab\n", "w 0F\nww\n"},
      {"bad attribute", "ab\n", "w 0G\n---\nww\n"},
      {"glyph without a colour", "abc\n", legend + "ww\n"},
      {"glyph on a blank key", "ab\n", legend + "w \n"},
      {"unknown key", "ab\n", legend + "wq\n"},
      {"glyph outside code page 437", "a\xE2\x82\xAC\n", legend + "ww\n"},
      {"broken UTF-8", "a\xE2\x82\n", legend + "ww\n"},
      {"more rows than colours", "a\nb\n", legend + "w\n"},
  };
  for (const BadSource& c : cases) {
    SCOPED_TRACE(c.name);
    Picture picture;
    picture.rows = {{PictureCell{'k', 3}}};
    std::string error = ParsePicture(c.art, c.colours, picture);
    EXPECT_NE(error, "");
    ASSERT_EQ(picture.rows.size(), 1u);
    EXPECT_EQ(picture.rows[0][0].ch, 'k');
  }
}

TEST(PictureSource, EncodesRunsControlCodesAndBlinkThatDecodeBack) {
  std::string art = "\xE2\x98\xBC  x   \n\na\n" + std::string(300, '#') + "\n";
  std::string colours = "w 0F\nk 8B\nr 1C\n---\nkwwr   \n\nk\n" + std::string(300, 'w') + "\n";
  Picture picture;
  ASSERT_EQ(ParsePicture(art, colours, picture), "");
  std::vector<uint8_t> bytes = EncodeScreenImage(picture);
  VideoMemory().cells.fill(kUntouched);
  UnpackScreenImage(bytes.data(), 0, static_cast<uint16_t>(bytes.size()));
  auto at = [](int column, int row) {
    return VideoMemory().At(platform::ScreenColumn(column), platform::ScreenRow(row));
  };
  EXPECT_EQ(at(1, 1), (Cell{0x0F, 0x8B}));
  EXPECT_EQ(at(2, 1).attr & 0xF0, 0);
  EXPECT_EQ(at(4, 1), (Cell{'x', 0x1C}));
  EXPECT_EQ(at(5, 1).attr & 0xF0, 0);  // a blank key is on black, whatever came before
  EXPECT_EQ(at(7, 1).ch, ' ');
  EXPECT_EQ(at(8, 1), kUntouched);
  EXPECT_EQ(at(1, 2), kUntouched);
  EXPECT_EQ(at(1, 3), (Cell{'a', 0x8B}));
  // 300 cells from row 4 run on to column 60 of row 7.
  EXPECT_EQ(at(1, 4), (Cell{'#', 0x0F}));
  EXPECT_EQ(at(60, 7), (Cell{'#', 0x0F}));
  EXPECT_EQ(at(61, 7), kUntouched);
  EXPECT_LT(bytes.size(), 40u);
}

}  // namespace
}  // namespace bbsad
