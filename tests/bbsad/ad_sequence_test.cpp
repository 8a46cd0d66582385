#include "bbsad/ad_sequence.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "bbsad/ad_image.h"
#include "bbsad/ad_state.h"
#include "bbsad/screen_image.h"
#include "fakes/fake_clock.h"
#include "fakes/fake_keyboard.h"
#include "platform/process/process_exit.h"
#include "platform/screen/local_console.h"
#include "platform/screen/screen_cells.h"
#include "platform/screen/vga_dac.h"
#include "platform/terminal/bios.h"
#include "platform/terminal/terminal_keyboard.h"
#include "platform/terminal/terminal_state.h"
#include "support/console_window.h"

namespace bbsad {
namespace {

using platform::Console;
using platform::VideoMemory;

std::string RowText(int row, int from = 1, int to = 80) {
  std::string text;
  for (int column = from; column <= to; ++column)
    text += static_cast<char>(
        VideoMemory().At(platform::ScreenColumn(column), platform::ScreenRow(row)).ch);
  return text;
}

// The picture on a cleared screen, as the show has it before the particulars.
class AdSequenceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::ResetTerminalForTests();
    ResetAdForTests();
    platform::SetClock(&clock_);
    UnpackScreenImage(AdImage, 81, kAdImageLength);
    picture_ = VideoMemory();
  }
  void TearDown() override {
    platform::ResetTerminalForTests();
    ResetAdForTests();
  }
  // The columns where the text stood during each pause of a slide.
  void WatchRow(int row, const std::string& text) {
    clock_.on_sleep = [this, row, text](int) {
      std::string line = RowText(row);
      size_t at = line.find(text);
      shown_.push_back(at == std::string::npos ? -1 : static_cast<int>(at) + 1);
    };
  }
  bool LabelsIntact() const {
    for (int row = 1; row <= 20; ++row)
      for (int column = 1; column <= 20; ++column)
        if (!(VideoMemory().At(platform::ScreenColumn(column), platform::ScreenRow(row)) ==
              picture_.At(platform::ScreenColumn(column), platform::ScreenRow(row))))
          return false;
    return true;
  }
  fakes::FakeClock clock_;
  platform::ScreenCells picture_;
  std::vector<int> shown_;
};

TEST_F(AdSequenceTest, SlideLeftShowsEachColumnOnceAndLeavesTheRowClearFromFinalPlusOne) {
  WatchRow(15, "Tavisham");
  SlideLeft(platform::ScreenColumn(22), platform::ScreenColumn(70), platform::ScreenRow(15), 1, 10,
            "Tavisham");
  std::vector<int> expected;
  for (int x = 70; x > 22; --x) expected.push_back(x);
  EXPECT_EQ(shown_, expected);
  EXPECT_EQ(VideoMemory().cursor_column, platform::ScreenColumn(23));
  EXPECT_EQ(VideoMemory().cursor_row, platform::ScreenRow(15));
  EXPECT_EQ(RowText(15, 23), std::string(58, ' '));
  EXPECT_EQ(clock_.MonotonicMs(), 48 * 10);
  EXPECT_TRUE(LabelsIntact());
}

TEST_F(AdSequenceTest, SlidesRepeatForEveryPass) {
  WatchRow(16, "ab");
  SlideLeft(platform::ScreenColumn(30), platform::ScreenColumn(33), platform::ScreenRow(16), 2, 5,
            "ab");
  EXPECT_EQ(shown_, (std::vector<int>{33, 32, 31, 33, 32, 31}));
  shown_.clear();
  clock_.on_sleep = [this](int) {
    int row = 0;
    for (int r = 1; r <= 25; ++r)
      if (VideoMemory().At(platform::ScreenColumn(40), platform::ScreenRow(r)).ch == 'Q') row = r;
    shown_.push_back(row);
  };
  SlideUp(platform::ScreenColumn(40), platform::ScreenRow(12), platform::ScreenRow(10), 2, 5, "Q");
  EXPECT_EQ(shown_, (std::vector<int>{12, 11, 12, 11}));
  EXPECT_EQ(VideoMemory().cursor_column, platform::ScreenColumn(40));
  EXPECT_EQ(VideoMemory().cursor_row, platform::ScreenRow(11));
}

TEST_F(AdSequenceTest, ATextEndingInColumn80WrapsTheCursorAndChangesNothingElse) {
  std::string text(22, 'z');
  platform::ScreenCells before = VideoMemory();
  Console().GotoXY(platform::WindowColumn(59), platform::WindowRow(19));
  Console().WriteText(text);
  EXPECT_EQ(VideoMemory().cursor_column, platform::ScreenColumn(1));
  EXPECT_EQ(VideoMemory().cursor_row, platform::ScreenRow(20));
  for (int column = 59; column <= 80; ++column)
    before.At(platform::ScreenColumn(column), platform::ScreenRow(19)).ch = 'z';
  before.cursor_column = platform::ScreenColumn(1);
  before.cursor_row = platform::ScreenRow(20);
  EXPECT_EQ(VideoMemory(), before);
}

TEST_F(AdSequenceTest, ParticularsEndBesideTheirLabels) {
  ShowParticulars();
  EXPECT_TRUE(LabelsIntact());
  const char* tavisham = "Tavisham";
  EXPECT_EQ(RowText(15, 22, 29), tavisham);
  EXPECT_EQ(RowText(16, 22, 34), std::string(kTelephoneNumber));
  EXPECT_EQ(RowText(17, 22, 35), "PROLiNK 1414LE");
  EXPECT_EQ(RowText(18, 22, 39), "14400 bps V.42 bis");
  EXPECT_EQ(RowText(19, 22, 43), "1x420 MB IDE Harddisk ");
  EXPECT_EQ(RowText(19, 44, 65), " 1xDouble Speed CD-ROM");
  EXPECT_EQ(RowText(20, 22, 49), "24 Hours a Day 7 Days a Week");
  const int colours[] = {9, 11, 9, 11, 9, 11};
  for (int row = 15; row <= 20; ++row) {
    SCOPED_TRACE(row);
    EXPECT_EQ(RowText(row, 21, 21), " ");
    int last = row == 19 ? 65 : 21 + static_cast<int>(RowText(row, 22).find("  "));
    for (int column = 22; column <= last; ++column)
      EXPECT_EQ(VideoMemory().At(platform::ScreenColumn(column), platform::ScreenRow(row)).attr,
                colours[row - 15])
          << column;
    EXPECT_EQ(RowText(row, last + 1), std::string(80 - last, ' '));
  }
}

TEST_F(AdSequenceTest, SecondTextOfRow19NeverErasesTheFirst) {
  ShowParticulars();  // lines before row 19 do not touch it
  platform::ScreenCells done = VideoMemory();
  SetUp();
  Console().SetForeground(9);
  Console().GotoXY(platform::WindowColumn(22), platform::WindowRow(19));
  Console().WriteText("1x420 MB IDE Harddisk ");
  std::string first = RowText(19, 22, 43);
  clock_.on_sleep = [&](int) { EXPECT_EQ(RowText(19, 22, 43), first); };
  SlideLeft(platform::ScreenColumn(44), platform::ScreenColumn(59), platform::ScreenRow(19), 1, 10,
            " 1xDouble Speed CD-ROM");
  clock_.on_sleep = nullptr;
  EXPECT_EQ(RowText(19, 22, 44), first + " ");
  EXPECT_EQ(RowText(19, 22, 65), RowText(19, 22, 44) + std::string(21, ' '));
  (void)done;
}

TEST_F(AdSequenceTest, SlogansRiseFromRow25WithoutScrollingOrErasing) {
  ShowParticulars();
  platform::ScreenCells particulars = VideoMemory();
  std::vector<std::string> rows25;
  clock_.on_sleep = [&](int) {
    for (int row = 1; row <= 20; ++row)
      EXPECT_EQ(RowText(row),
                [&] {
                  std::string t;
                  for (int c = 1; c <= 80; ++c)
                    t += static_cast<char>(
                        particulars.At(platform::ScreenColumn(c), platform::ScreenRow(row)).ch);
                  return t;
                }())
          << "row " << row << " moved";
  };
  ShowSlogans();
  clock_.on_sleep = nullptr;
  for (const Slogan& s : Slogans()) {
    SCOPED_TRACE(s.final_row);
    EXPECT_LT(2 + static_cast<int>(s.text.size()), 80);
    int row = s.final_row.value;
    EXPECT_EQ(RowText(row, 3, 2 + static_cast<int>(s.text.size())), std::string(s.text));
    EXPECT_EQ(VideoMemory().At(platform::ScreenColumn(3), s.final_row).attr, s.colour);
    EXPECT_EQ(RowText(row, 1, 2), "  ");
  }
  EXPECT_EQ(Slogans()[0].text, "\x99 Nice ANSi graphics ... Drop in and take a l\x94\x94k today!");
  EXPECT_EQ(Slogans()[2].text.size(), 67u);
  EXPECT_EQ(RowText(24), std::string(80, ' '));
  EXPECT_EQ(RowText(25), std::string(80, ' '));
}

TEST_F(AdSequenceTest, LastLineHasTheNumberInRomanNumeralsAndBlinkingRedSeparators) {
  std::string line = LastLine();
  EXPECT_EQ(line.substr(0, 52), "\x99 Still reading!? ... call Velloranthemhaven NOW at ");
  // (555)204-1873: the local digits 2041873, a zero as N.
  EXPECT_EQ(line.substr(52), "II\xF9N\xF9IV\xF9I\xF9VIII\xF9VII\xF9III!");
  EXPECT_LE(2 + static_cast<int>(line.size()), 80);
  std::vector<int> columns;
  for (platform::ScreenColumn column : SeparatorColumns()) columns.push_back(column.value);
  EXPECT_EQ(columns, (std::vector<int>{57, 59, 62, 64, 69, 73}));

  std::vector<std::pair<int, int64_t>> blinked;  // separators blinking at each pause
  clock_.on_sleep = [&](int) {
    int n = 0;
    for (int column : columns)
      n += VideoMemory().At(platform::ScreenColumn(column), platform::ScreenRow(24)).attr == 0x8C;
    blinked.push_back({n, clock_.MonotonicMs()});
  };
  ShowLastLine();
  clock_.on_sleep = nullptr;
  ASSERT_EQ(blinked.size(), 6u);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(blinked[i].first, i + 1);
  EXPECT_EQ(RowText(24, 3, 2 + static_cast<int>(line.size())), line);
  for (int column = 3; column < 3 + static_cast<int>(line.size()); ++column) {
    bool separator = std::find(columns.begin(), columns.end(), column) != columns.end();
    EXPECT_EQ(VideoMemory().At(platform::ScreenColumn(column), platform::ScreenRow(24)).attr,
              separator ? 0x8C : 0x0E)
        << column;
  }
  EXPECT_TRUE(LabelsIntact());
}

TEST_F(AdSequenceTest, BannerOnRowsTwoAndThree) {
  Console().SetForeground(12 | 0x80);
  Console().ClearWindow();
  ShowBanner();
  std::string line = RowText(2, 14, 63);
  EXPECT_EQ(line,
            "\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xCD\xCD\xCD\xCD\xCD\xCD Velloranthemhaven BBS "
            "\xCD\xCD\xCD\xCD\xCD\xCD\xC4\xC4\xC4\xC4\xC4\xC4\xC4");
  for (int column = 14; column <= 63; ++column) {
    int colour = column <= 15 || column >= 62 ? 1 : column >= 29 && column <= 49 ? 14 : 9;
    EXPECT_EQ(VideoMemory().At(platform::ScreenColumn(column), platform::ScreenRow(2)).attr, colour)
        << column;
  }
  EXPECT_EQ(RowText(3, 15, 63),
            std::string(18, ' ') + std::string(kTelephoneNumber) + std::string(18, ' '));
  EXPECT_EQ(VideoMemory().At(platform::ScreenColumn(33), platform::ScreenRow(3)).attr, 10);
  EXPECT_EQ(RowText(1), std::string(80, ' '));
  EXPECT_EQ(RowText(2, 1, 13), std::string(13, ' '));
  EXPECT_EQ(RowText(2, 64), std::string(17, ' '));
}

TEST_F(AdSequenceTest, StartTakesTheAttributeUnderTheCursorWithoutBlink) {
  Console().SetWindow(platform::ScreenColumn(5), platform::ScreenRow(5), platform::ScreenColumn(30),
                      platform::ScreenRow(10));
  VideoMemory().cursor_column = platform::ScreenColumn(7);
  VideoMemory().cursor_row = platform::ScreenRow(9);
  VideoMemory().At(platform::ScreenColumn(7), platform::ScreenRow(9)).attr =
      0xC3;                              // blinking cyan on red
  fakes::FakeKeyboard keyboard(clock_);  // keys may come: the show goes on unseen
  platform::SetKeyboard(&keyboard);
  StartConsole();
  platform::SetKeyboard(nullptr);
  EXPECT_EQ(Console().TextAttr(), platform::TextAttribute(0x43));
  EXPECT_EQ(support::WindowReached().left, platform::ScreenColumn(1));
  EXPECT_EQ(support::WindowReached().bottom, platform::ScreenRow(25));
  // Texts and clears carry that background; the picture keeps its own black.
  Console().SetForeground(11);
  Console().GotoXY(platform::WindowColumn(22), platform::WindowRow(15));
  Console().WriteText("x");
  EXPECT_EQ(VideoMemory().At(platform::ScreenColumn(22), platform::ScreenRow(15)).attr, 0x4B);
  EXPECT_EQ(VideoMemory().At(platform::ScreenColumn(3), platform::ScreenRow(15)).attr, 0x0B);
}

TEST_F(AdSequenceTest, AnyKeyEndsTheWaitAndTakesAnExtendedKeyWhole) {
  fakes::FakeKeyboard keyboard(clock_);
  platform::SetKeyboard(&keyboard);
  keyboard.TypeExtended(59, 5000);
  keyboard.Type("x", 6000);
  WaitForKey();
  EXPECT_EQ(keyboard.Pending(), 1u);
  EXPECT_GE(clock_.MonotonicMs(), 5000);
  WaitForKey();
  EXPECT_EQ(keyboard.Pending(), 0u);
  platform::SetKeyboard(nullptr);
}

// Ctrl-C noticed after a given moment of the fake clock.
class BreakingKeyboard : public platform::Keyboard {
 public:
  BreakingKeyboard(fakes::FakeClock& clock, int64_t atMs) : clock_(clock), at_(atMs) {}
  bool KeyPressed() override { return false; }
  uint8_t ReadKey() override { return 0; }
  int PollFd() const override { return -1; }
  platform::Milliseconds PendingTimeout() override { return platform::kNoTimeLimit; }
  void SetBreakCheck(bool on) override { on_ = on; }
  bool BreakPending() override { return on_ && clock_.MonotonicMs() >= at_; }

 private:
  fakes::FakeClock& clock_;
  int64_t at_;
  bool on_ = false;
};

std::string ScreenReport() {
  const platform::ScreenCells& s = VideoMemory();
  std::string report = "cursor " + std::to_string(s.cursor_column.value) + "," +
                       std::to_string(s.cursor_row.value) +
                       (s.CursorVisible() ? " shown" : " hidden");
  report += platform::CurrentDac() == platform::DefaultVgaPalette() ? " palette back"
                                                                    : " palette changed";
  return report;
}

// The whole show on the fake clock in a child, ending the way the program ends.
void RunShow(int64_t keyAtMs, int64_t breakAtMs, uint8_t startAttr) {
  static fakes::FakeClock clock;
  static fakes::FakeKeyboard keys(clock);
  static BreakingKeyboard breaking(clock, breakAtMs);
  platform::SetClock(&clock);
  clock.Advance(12345);
  if (breakAtMs >= 0) {
    platform::SetKeyboard(&breaking);
  } else {
    keys.Type("k", keyAtMs);
    platform::SetKeyboard(&keys);
  }
  VideoMemory()
      .At(platform::ScreenColumn(VideoMemory().cursor_column),
          platform::ScreenRow(VideoMemory().cursor_row))
      .attr = startAttr;
  platform::AddCleanup([startAttr] {
    const platform::ScreenCells& s = VideoMemory();
    std::string bad;
    for (int row = 4; row <= 25; ++row)
      for (int column = 1; column <= 80; ++column)
        if (!(s.At(platform::ScreenColumn(column), platform::ScreenRow(row)) ==
              platform::Cell{' ', static_cast<uint8_t>((startAttr & 0x70) | 7)}))
          bad = "row " + std::to_string(row) + " not blank; ";
    for (int column = 1; column <= 80; ++column)
      if (s.At(platform::ScreenColumn(column), platform::ScreenRow(1)).ch != ' ')
        bad += "row 1 not blank; ";
    if (RowText(2, 29, 49) != "Velloranthemhaven BBS") bad += "no banner; ";
    if (RowText(3, 33, 45) != std::string(kTelephoneNumber)) bad += "no number; ";
    for (int column = 14; column <= 63; ++column)
      if ((s.At(platform::ScreenColumn(column), platform::ScreenRow(2)).attr & 0x70) !=
          (startAttr & 0x70))
        bad += "banner background; ";
    std::fprintf(stderr, "%s%s|rows %s|%s\n", bad.c_str(), ScreenReport().c_str(),
                 RowText(24).c_str(), RowText(25).c_str());
  });
  RunAdvertisement();
}

TEST(AdSequenceDeathTest, TheShowEndsWithTheBannerAndCode0) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(RunShow(60'000, -1, 0x07), ::testing::ExitedWithCode(0),
              "^cursor 1,4 shown palette back\\|");
  // A coloured background under the cursor at start stays under every text.
  EXPECT_EXIT(RunShow(60'000, -1, 0x47), ::testing::ExitedWithCode(0),
              "^cursor 1,4 shown palette back\\|");
}

// A break during a slide's pause: the erase that follows still happens, and the
// caret and C land where the next write would have put the text.
TEST_F(AdSequenceTest, CtrlCDuringASlideEndsAtTheNextWriteNotAtTheErase) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        static BreakingKeyboard breaking(clock_, 5);
        platform::SetKeyboard(&breaking);
        StartConsole();
        platform::AddCleanup([] {
          std::fprintf(stderr, "cursor %d,%d|%s|\n", VideoMemory().cursor_column.value,
                       VideoMemory().cursor_row.value, RowText(15, 21).c_str());
        });
        SlideLeft(platform::ScreenColumn(22), platform::ScreenColumn(70), platform::ScreenRow(15),
                  1, 10, "Tavisham");
      },
      ::testing::ExitedWithCode(255), "^cursor 1,16\\| {48}\\^C {10}\\|");
}

TEST(AdSequenceDeathTest, CtrlCAtTheKeyWaitEndsWithCaretCAndCode255) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // As the awaited key: the advertisement stays, the cursor hidden, and the
  // caret and C land at the cursor, just after the last separator.
  EXPECT_EXIT(RunShow(-1, 60'000, 0x07), ::testing::ExitedWithCode(255),
              "no banner.*cursor 1,25 hidden palette back\\|rows .*VII.\\^CI!");
  // Typed ahead: the clears and the fades go on, the first write of the
  // particulars ends it, over the faded-in picture.
  EXPECT_EXIT(RunShow(-1, 0, 0x07), ::testing::ExitedWithCode(255),
              "no banner.*cursor 1,16 hidden palette back\\|");
}

}  // namespace
}  // namespace bbsad
