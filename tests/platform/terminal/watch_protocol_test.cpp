// The node-to-watcher framing: whole messages only, hostile lengths refused,
// screens and names that both sides derive alike.
#include "platform/terminal/watch_protocol.h"

#include <gtest/gtest.h>

#include <cstddef>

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
      std::string{static_cast<char>(kWatchVersion), 3},
      std::string{static_cast<char>(kWatchVersion), 1, 0},
  };
  for (const std::string& hello : refused) EXPECT_FALSE(DecodeHello(hello, mode)) << hello.size();
}

TEST(WatchScreen, CellsCursorShapeAndPaletteSurviveTheTrip) {
  ScreenCells sent;
  for (int i = 0; i < kCellCount; ++i)
    sent.cells[i] = Cell{static_cast<uint8_t>(i * 7), static_cast<uint8_t>(i * 13)};
  sent.cursorColumn = ScreenColumn(80);
  sent.cursorRow = ScreenRow(25);
  sent.cursorStart = 0x20;
  sent.cursorEnd = 0x00;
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
