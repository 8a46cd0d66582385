// The node-to-watcher framing: whole messages only, hostile lengths refused,
// screens and names that both sides derive alike.
#include "platform/terminal/watch_protocol.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <functional>
#include <vector>

namespace platform {
namespace {

TEST(WatchFraming, MessagesComeOutWholeHoweverTheBytesArrive) {
  std::string stream = EncodeWatchMessage(WatchMessage::kKeys, "ab\0c") +
                       EncodeWatchMessage(WatchMessage::kSummary, "") +
                       EncodeWatchMessage(WatchMessage::kRefused, std::string(300, 'x'));
  std::vector<WatchFrame> taken;
  std::string buffer;
  for (char byte : stream) {
    buffer += byte;
    WatchFrame frame;
    while (TakeWatchMessage(buffer, frame) == TakeResult::kTaken) taken.push_back(frame);
  }
  ASSERT_EQ(taken.size(), 3u);
  EXPECT_EQ(taken[0].type, WatchMessage::kKeys);
  EXPECT_EQ(taken[0].payload, std::string("ab\0c"));
  EXPECT_EQ(taken[1].type, WatchMessage::kSummary);
  EXPECT_EQ(taken[1].payload, "");
  EXPECT_EQ(taken[2].payload, std::string(300, 'x'));
  EXPECT_TRUE(buffer.empty());
}

TEST(WatchFraming, ALengthBeyondTheLimitBreaksTheStream) {
  std::string at_limit =
      EncodeWatchMessage(WatchMessage::kKeys, std::string(kMostWatchPayload, 'k'));
  WatchFrame frame;
  EXPECT_EQ(TakeWatchMessage(at_limit, frame), TakeResult::kTaken);
  // Only the header of a huge message: refused at once, not waited for.
  std::string huge =
      EncodeWatchMessage(WatchMessage::kKeys, std::string(kMostWatchPayload + 1, 'k')).substr(0, 5);
  EXPECT_EQ(TakeWatchMessage(huge, frame), TakeResult::kBroken);
  std::string lying = {'K', '\xff', '\xff', '\xff', '\xff'};
  EXPECT_EQ(TakeWatchMessage(lying, frame), TakeResult::kBroken);
  std::string short_header = {'K', 1, 0};
  EXPECT_EQ(TakeWatchMessage(short_header, frame), TakeResult::kNeedMore);
}

TEST(WatchHello, OnlyThisVersionAndKnownModes) {
  WatchMode mode = WatchMode::kView;
  for (WatchMode sent : {WatchMode::kSummaryOnly, WatchMode::kView, WatchMode::kViewAndKeys}) {
    ASSERT_TRUE(DecodeHello(EncodeHello(sent), mode));
    EXPECT_EQ(mode, sent);
  }
  const std::string refused[] = {
      "",
      std::string{static_cast<char>(kWatchVersion)},
      std::string{static_cast<char>(kWatchVersion + 1), 1},
      std::string{static_cast<char>(kWatchVersion - 1), 1},  // a watcher from before deltas
      std::string{static_cast<char>(kWatchVersion), 3},
      std::string{static_cast<char>(kWatchVersion), 1, 0},
  };
  for (const std::string& hello : refused) EXPECT_FALSE(DecodeHello(hello, mode)) << hello.size();
}

TEST(WatchScreen, CellsCursorShapeAndPaletteSurviveTheTrip) {
  ScreenCells sent;
  for (int i = 0; i < kCellCount; ++i)
    sent.cells[i] = Cell{static_cast<uint8_t>(i * 7), static_cast<uint8_t>(i * 13)};
  sent.cursor_column = ScreenColumn(80);
  sent.cursor_row = ScreenRow(25);
  sent.cursor_start = 0x20;
  sent.cursor_end = 0x00;
  DacPalette dac = DefaultVgaPalette();
  dac[20] = DacEntry{63, 1, 2};
  ScreenCells got;
  DacPalette got_dac{};
  ASSERT_TRUE(DecodeScreen(EncodeScreen(sent, dac), got, got_dac));
  EXPECT_EQ(got, sent);
  EXPECT_EQ(got_dac, dac);
}

TEST(WatchScreen, ABrokenScreenChangesNothing) {
  ScreenCells cells;
  DacPalette dac = DefaultVgaPalette();
  std::string good = EncodeScreen(ScreenCells{}, dac);
  std::string cursor_outside = good;
  cursor_outside[kCellCount * 2] = 81;
  std::string row_zero = good;
  row_zero[kCellCount * 2 + 1] = 0;
  cells.At(ScreenColumn(1), ScreenRow(1)).ch = 'Q';
  for (const std::string& bad :
       {good.substr(1), good + "x", cursor_outside, row_zero, std::string()}) {
    EXPECT_FALSE(DecodeScreen(bad, cells, dac));
    EXPECT_EQ(cells.At(ScreenColumn(1), ScreenRow(1)).ch, 'Q');
  }
  // Components above six bits are not colours the DAC could hold.
  std::string bright = good;
  bright[bright.size() - 1] = static_cast<char>(0xFF);
  ASSERT_TRUE(DecodeScreen(bright, cells, dac));
  EXPECT_EQ(dac[255].blue, 0x3F);
}

// A screen with something in every cell and a palette off the default, so that a
// delta applied to the wrong place shows.
ScreenCells PatternedScreen() {
  ScreenCells cells;
  for (int i = 0; i < kCellCount; ++i)
    cells.cells[i] = Cell{static_cast<uint8_t>('A' + i % 26), static_cast<uint8_t>(i % 128)};
  cells.cursor_column = ScreenColumn(10);
  cells.cursor_row = ScreenRow(5);
  return cells;
}

struct Change {
  const char* what;
  std::function<void(ScreenCells&, DacPalette&)> make;
};

const Change kChanges[] = {
    {"the first cell", [](ScreenCells& c, DacPalette&) { c.cells[0].ch = '#'; }},
    {"the last cell's attribute", [](ScreenCells& c, DacPalette&) { c.cells[1999].attr = 0xCF; }},
    {"the bar's clock",
     [](ScreenCells& c, DacPalette&) {
       c.At(ScreenColumn(76), kLastRow).ch = '4';
       c.At(ScreenColumn(79), kLastRow).ch = '9';
     }},
    {"cells far apart",
     [](ScreenCells& c, DacPalette&) {
       c.cells[3].ch = 1;
       c.cells[900].attr = 0;
       c.cells[1500].ch = 0xFF;
     }},
    {"a whole row",
     [](ScreenCells& c, DacPalette&) {
       for (ScreenColumn x = kFirstColumn; x <= kLastColumn; ++x) c.At(x, ScreenRow(12)) = Cell{};
     }},
    {"every cell",
     [](ScreenCells& c, DacPalette&) {
       for (Cell& cell : c.cells) cell = Cell{' ', 0x1F};
     }},
    {"the cursor's place",
     [](ScreenCells& c, DacPalette&) {
       c.cursor_column = kLastColumn;
       c.cursor_row = kLastRow;
     }},
    {"the cursor's shape", [](ScreenCells& c, DacPalette&) { c.cursor_start = 0x20; }},
    {"a key typed at the cursor",
     [](ScreenCells& c, DacPalette&) {
       c.At(c.cursor_column, c.cursor_row) = Cell{'y', 0x0F};
       ++c.cursor_column;
     }},
    {"keys typed, then the cursor's shape",
     [](ScreenCells& c, DacPalette&) {
       for (int i = 0; i < 3; ++i) c.At(c.cursor_column + i, c.cursor_row) = Cell{'z', 0x0F};
       c.cursor_column = c.cursor_column + 3;
       c.cursor_end = 0x0F;
     }},
    {"keys typed to the row's last column",
     [](ScreenCells& c, DacPalette&) {
       for (ScreenColumn x = c.cursor_column; x < kLastColumn; ++x)
         c.At(x, c.cursor_row) = Cell{'-', 0x07};
       c.cursor_column = kLastColumn;
     }},
    {"the cursor moved over cells it left as they were",
     [](ScreenCells& c, DacPalette&) { c.cursor_column = c.cursor_column + 30; }},
    {"text in two colours",
     [](ScreenCells& c, DacPalette&) {
       for (int i = 100; i < 140; ++i)
         c.cells[i] = Cell{'t', static_cast<uint8_t>(i < 120 ? 2 : 14)};
       c.cells[130].attr = 0x4F;
     }},
    {"one palette entry",
     [](ScreenCells&, DacPalette& d) {
       d[20] = DacEntry{1, 2, 3};
     }},
    {"the last palette entry",
     [](ScreenCells&, DacPalette& d) {
       d[255] = DacEntry{63, 0, 63};
     }},
    {"the whole palette",
     [](ScreenCells&, DacPalette& d) {
       for (DacEntry& entry : d) entry = DacEntry{0, 0, 0};
     }},
    {"cells, cursor and palette at once",
     [](ScreenCells& c, DacPalette& d) {
       c.cells[81].ch = 'x';
       c.cursor_column = ScreenColumn(1);
       d[0] = DacEntry{10, 10, 10};
       d[2] = DacEntry{11, 11, 11};
     }},
};

TEST(WatchDelta, TheWatchersCopyBecomesTheNodesScreen) {
  const ScreenCells before = PatternedScreen();
  const DacPalette before_dac = DefaultVgaPalette();
  for (const Change& change : kChanges) {
    ScreenCells after = before;
    DacPalette after_dac = before_dac;
    change.make(after, after_dac);
    std::string delta = EncodeDelta(before, before_dac, after, after_dac);
    EXPECT_FALSE(delta.empty()) << change.what;
    ScreenCells copy = before;
    DacPalette copy_dac = before_dac;
    ASSERT_TRUE(ApplyDelta(delta, copy, copy_dac)) << change.what;
    EXPECT_EQ(copy, after) << change.what;
    EXPECT_EQ(copy_dac, after_dac) << change.what;
  }
  EXPECT_EQ(EncodeDelta(before, before_dac, before, before_dac), "");
}

TEST(WatchDelta, ACellCostsAboutWhatTheOperatorsDisplayPaysForIt) {
  const ScreenCells before = PatternedScreen();
  const DacPalette dac = DefaultVgaPalette();
  auto cost = [&](std::initializer_list<int> changed) {
    ScreenCells after = before;
    for (int i : changed) after.cells[i].ch ^= 0x40;
    return EncodeDelta(before, dac, after, dac).size();
  };
  // A place and a character: no more than a cursor move and the character on a terminal.
  size_t one = cost({500});
  EXPECT_LE(one, 8u);
  // Cells a few apart go as one run; far apart, each is a run of its own.
  EXPECT_LT(cost({500, 503}), 2 * one);
  EXPECT_EQ(cost({500, 1500}), 2 * one);
  // Neighbours cost their two bytes each, not a run each.
  EXPECT_EQ(cost({500, 501, 502, 503}), one + 3 * 2);
  // A key echoed at the cursor: a tag, the attribute, a count and the key.
  ScreenCells typed = before;
  typed.At(typed.cursor_column, typed.cursor_row) = Cell{'q', 0x0F};
  ++typed.cursor_column;
  EXPECT_LE(EncodeDelta(before, dac, typed, dac).size(), 4u);
  // Text in one colour costs about a byte a character, as on a terminal.
  ScreenCells line = before;
  for (ScreenColumn x = kFirstColumn; x <= kLastColumn; ++x)
    line.At(x, ScreenRow(9)) = Cell{'-', 0x0A};
  EXPECT_LE(EncodeDelta(before, dac, line, dac).size(), 80u + 8u);
}

TEST(WatchDelta, AScreenGoesWholeWhenThatIsShorter) {
  const ScreenCells before = PatternedScreen();
  const DacPalette dac = DefaultVgaPalette();
  EXPECT_EQ(EncodeScreenUpdate(before, dac, before, dac), "");
  ScreenCells little = before;
  little.cells[7].ch = '!';
  WatchFrame frame;
  std::string stream = EncodeScreenUpdate(before, dac, little, dac);
  ASSERT_EQ(TakeWatchMessage(stream, frame), TakeResult::kTaken);
  EXPECT_EQ(frame.type, WatchMessage::kDelta);
  // Every cell, the cursor and the palette: the parts would cost more than the screen.
  ScreenCells speckled = before;
  for (Cell& cell : speckled.cells) cell.ch = '.';
  speckled.cursor_row = kLastRow;
  DacPalette dark;
  dark.fill(DacEntry{1, 0, 2});  // no entry of the default palette
  stream = EncodeScreenUpdate(before, dac, speckled, dark);
  ASSERT_EQ(TakeWatchMessage(stream, frame), TakeResult::kTaken);
  EXPECT_EQ(frame.type, WatchMessage::kScreen);
  ScreenCells got;
  DacPalette got_dac{};
  ASSERT_TRUE(DecodeScreen(frame.payload, got, got_dac));
  EXPECT_EQ(got, speckled);
  EXPECT_EQ(got_dac, dark);
}

std::string U16(int value) {
  return std::string{static_cast<char>(value & 0xFF), static_cast<char>(value >> 8)};
}

TEST(WatchDelta, WhatDoesNotFitTheScreenIsRefusedAndChangesNothing) {
  const std::string good_cells = "c" + U16(1998) + U16(2) + "abcd";
  const std::string good_cursor = "k\x50\x19\x06\x07";
  const std::string good_palette = "p" + U16(255) + U16(1) + "\x01\x02\x03";
  const std::string good_text = "a" + U16(1997) + U16(3) + "\x1fxyz";
  const std::string good_typed = "t\x0f\x02hi";  // the cursor at column 10
  const std::vector<std::string> good = {good_typed, good_palette, good_text, good_cells,
                                         good_cursor};
  std::string whole;
  for (const std::string& part : good) whole += part;
  ASSERT_TRUE([&] {
    ScreenCells cells = PatternedScreen();
    DacPalette dac = DefaultVgaPalette();
    return ApplyDelta(whole, cells, dac);
  }());
  const std::string refused[] = {
      "c" + U16(1999) + U16(2) + "abcd",         // past the last cell
      "c" + U16(65535) + U16(1) + "ab",          // far past it
      "c" + U16(0) + U16(0),                     // an empty run
      "c" + U16(0) + U16(65535) + "ab",          // a count beyond the bytes
      "k" + std::string("\x51\x01\x06\x07"),     // column 81
      "k" + std::string("\x00\x01\x06\x07", 4),  // column 0
      "k" + std::string("\x01\x1a\x06\x07"),     // row 26
      "k" + std::string("\x01\x00\x06\x07", 4),  // row 0
      "p" + U16(255) + U16(2) + "abcdef",        // past the last entry
      "p" + U16(256) + U16(1) + "abc",           // no entry 256
      "p" + U16(0) + U16(0),                     // an empty run
      "a" + U16(1999) + U16(2) +
          "\x07"
          "ab",  // text past the last cell
      "a" + U16(0) + U16(3) +
          "\x07"
          "ab",                            // text cut short
      "a" + U16(0) + U16(0) + "\x07",      // no text
      "a" + U16(0) + U16(1),               // no attribute
      "t\x07" + std::string(1, '\0'),      // nothing typed
      "t\x07\x47" + std::string(71, 'w'),  // typed past the row's end
      "t\x07\x03"
      "ab",                           // typed, cut short
      "k\x50\x01\x06\x07t\x07\x01w",  // typed where the cursor cannot move on
      "x",                            // an unknown part
      good_cells + "?",               // a good part, then garbage
      good_palette + good_cursor + std::string(1, '\0'),
  };
  for (const std::string& delta : refused) {
    ScreenCells cells = PatternedScreen();
    DacPalette dac = DefaultVgaPalette();
    EXPECT_FALSE(ApplyDelta(delta, cells, dac)) << testing::PrintToString(delta);
    EXPECT_EQ(cells, PatternedScreen());
    EXPECT_EQ(dac, DefaultVgaPalette());
  }
  // Cut anywhere inside a part, the delta is refused as a whole.
  std::vector<size_t> boundaries;
  for (size_t end = 0; const std::string& part : good) boundaries.push_back(end += part.size());
  for (size_t cut = 1; cut < whole.size(); ++cut) {
    if (std::find(boundaries.begin(), boundaries.end(), cut) != boundaries.end()) continue;
    ScreenCells cells = PatternedScreen();
    DacPalette dac = DefaultVgaPalette();
    EXPECT_FALSE(ApplyDelta(whole.substr(0, cut), cells, dac)) << cut;
    EXPECT_EQ(cells, PatternedScreen()) << cut;
    EXPECT_EQ(dac, DefaultVgaPalette()) << cut;
  }
}

TEST(WatchDelta, TypedTextGoesWhereTheCursorIsAndMovesIt) {
  ScreenCells cells = PatternedScreen();  // the cursor at column 10, row 5
  DacPalette dac = DefaultVgaPalette();
  // A cursor part first: the text goes where it left the cursor.
  ASSERT_TRUE(ApplyDelta("k\x4e\x02\x06\x07t\x0e\x02ok", cells, dac));
  EXPECT_EQ(cells.At(ScreenColumn(78), ScreenRow(2)), (Cell{'o', 0x0E}));
  EXPECT_EQ(cells.At(ScreenColumn(79), ScreenRow(2)), (Cell{'k', 0x0E}));
  EXPECT_EQ(cells.cursor_column, kLastColumn);
  EXPECT_EQ(cells.cursor_row, ScreenRow(2));
  EXPECT_EQ(cells.At(kLastColumn, ScreenRow(2)), PatternedScreen().At(kLastColumn, ScreenRow(2)));
}

TEST(WatchDelta, PaletteComponentsAreHeldToSixBits) {
  ScreenCells cells;
  DacPalette dac = DefaultVgaPalette();
  ASSERT_TRUE(ApplyDelta("p" + U16(4) + U16(1) + "\xff\x40\x3f", cells, dac));
  EXPECT_EQ(dac[4], (DacEntry{0x3F, 0x00, 0x3F}));
}

TEST(WatchExitCode, RoundTrips) {
  for (int code : {0, 1, 5, 101, 143, 255}) {
    int got = -1;
    ASSERT_TRUE(DecodeExitCode(EncodeExitCode(code), got));
    EXPECT_EQ(got, code);
  }
  int got = -1;
  EXPECT_FALSE(DecodeExitCode("abc", got));
}

constexpr const char* kTag = "0123456789abcdef";

TEST(WatchSocketNames, ReadableWhenShortHashedWhenLong) {
  EXPECT_EQ(WatchSocketName("/srv/game", "2", kTag), "vandrel:/srv/game:2:0123456789abcdef");
  EXPECT_EQ(WatchSocketPrefix("/srv/game"), "vandrel:/srv/game:");
  std::string deep_a = "/srv/" + std::string(200, 'a');
  std::string deep_b = "/srv/" + std::string(200, 'b');
  std::string name_a = WatchSocketName(deep_a, "123", kTag);
  EXPECT_LE(name_a.size(), 107u);  // an abstract name's room in sun_path
  EXPECT_EQ(name_a.rfind(WatchSocketPrefix(deep_a), 0), 0u);
  EXPECT_NE(WatchSocketPrefix(deep_a), WatchSocketPrefix(deep_b));
  // The longest path that keeps its readable name still leaves room for three
  // digits, a colon and the tag.
  std::string edge(107 - 8 - 1 - 3 - 1 - kWatchTagDigits, 'e');
  EXPECT_EQ(WatchSocketName(edge, "999", kTag).size(), 107u);
  EXPECT_EQ(WatchSocketPrefix(edge + "e").find('#'), 8u);
  EXPECT_LE(WatchSocketName(edge + "e", "999", kTag).size(), 107u);
}

TEST(WatchSocketNames, OnlyANodesOwnFormNamesANode) {
  const std::string prefix = "vandrel:/srv/game:";
  struct Case {
    std::string name;
    std::string node;
  };
  const Case cases[] = {
      {prefix + "2:0123456789abcdef", "2"},
      {prefix + "999:ffffffffffffffff", "999"},
      {prefix + "2", ""},                           // the old fixed name
      {prefix + "2:", ""},                          // no tag
      {prefix + "2:0123456789abcde", ""},           // a digit short
      {prefix + "2:0123456789abcdef0", ""},         // a digit over
      {prefix + "2:0123456789ABCDEF", ""},          // not the node's spelling
      {prefix + "1000:0123456789abcdef", ""},       // four digits
      {prefix + ":0123456789abcdef", ""},           // no node
      {prefix + "x:0123456789abcdef", ""},          // not a number
      {prefix + "2:0123456789abcdeg", ""},          // not hexadecimal
      {"vandrel:/srv/game2:0123456789abcdef", ""},  // another directory
      {"vandrel:/srv/gam", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(WatchSocketNode(c.name, prefix), c.node) << c.name;
}

TEST(WatchSocketNames, AddressIsANulThenTheNameAndRefusesWhatDoesNotFit) {
  sockaddr_un address;
  std::string name = WatchSocketName("/srv/game", "2", kTag);
  ASSERT_EQ(WatchSocketAddress(name, address), offsetof(sockaddr_un, sun_path) + 1 + name.size());
  EXPECT_EQ(address.sun_family, AF_UNIX);
  EXPECT_EQ(address.sun_path[0], '\0');
  EXPECT_EQ(std::string(address.sun_path + 1, name.size()), name);
  EXPECT_GT(WatchSocketAddress(std::string(107, 'n'), address), 0u);
  EXPECT_EQ(WatchSocketAddress(std::string(108, 'n'), address), 0u);
}

}  // namespace
}  // namespace platform
