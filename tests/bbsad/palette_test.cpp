#include "bbsad/palette.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <cstdio>

#include "bbsad/ad_state.h"
#include "fakes/fake_clock.h"
#include "platform/process/process_exit.h"
#include "platform/screen/vga_dac.h"
#include "platform/terminal/terminal_state.h"

namespace bbsad {
namespace {

using platform::CurrentDac;
using platform::DacEntry;
using platform::DacPalette;

bool InRetrace(int64_t ms) {
  return (ms * 70) % 1000 < 140;
}

class PaletteTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::ResetTerminalForTests();
    ResetAdForTests();
    clock_.Advance(1'000'000);
    platform::SetClock(&clock_);
  }
  void TearDown() override {
    platform::ResetTerminalForTests();
    ResetAdForTests();
  }
  static void Load(const DacPalette& palette) {
    for (int i = 0; i < 256; ++i)
      WriteDacEntry(static_cast<uint8_t>(i), palette[i].red, palette[i].green, palette[i].blue);
  }
  // Retrace starts passed between two moments of the fake clock.
  static int FramesBetween(int64_t from, int64_t to) {
    int frames = 0;
    for (int64_t t = from + 1; t <= to; ++t) frames += InRetrace(t) && !InRetrace(t - 1);
    return frames;
  }
  fakes::FakeClock clock_;
};

DacPalette Scrambled() {
  DacPalette p;
  for (int i = 0; i < 256; ++i)
    p[i] = DacEntry{static_cast<uint8_t>(i % 64), static_cast<uint8_t>(63 - i % 64),
                    static_cast<uint8_t>((i * 7) % 64)};
  p[0] = {63, 63, 63};
  return p;
}

TEST_F(PaletteTest, EntriesGoThroughThePorts) {
  WriteDacEntry(200, 1, 2, 3);
  uint8_t r, g, b;
  ReadDacEntry(200, r, g, b);
  EXPECT_EQ((DacEntry{r, g, b}), (DacEntry{1, 2, 3}));
  ReadDacEntry(20, r, g, b);
  EXPECT_EQ((DacEntry{r, g, b}), platform::DefaultVgaPalette()[20]);
}

TEST_F(PaletteTest, WaitRetraceReturnsAtTheStartOfTheNextRetrace) {
  for (int64_t offset : {0, 1, 2, 5, 13, 14}) {
    SCOPED_TRACE(offset);
    clock_.Advance(offset);
    int64_t before = clock_.MonotonicMs();
    WaitRetrace();
    int64_t after = clock_.MonotonicMs();
    EXPECT_TRUE(InRetrace(after));
    EXPECT_FALSE(InRetrace(after - 1));
    EXPECT_EQ(FramesBetween(before, after), 1);
  }
}

TEST_F(PaletteTest, WaitRetraceDuringARetraceWaitsForTheFollowingOne) {
  WaitRetrace();
  int64_t start = clock_.MonotonicMs();
  clock_.Advance(1);  // still inside the retrace that just began
  ASSERT_TRUE(InRetrace(clock_.MonotonicMs()));
  WaitRetrace();
  EXPECT_EQ(FramesBetween(start, clock_.MonotonicMs()), 1);
  EXPECT_GT(clock_.MonotonicMs(), start + 10);
}

TEST_F(PaletteTest, FadeOutFromAnyPaletteEndsBlackIn64Frames) {
  for (const DacPalette& start : {platform::DefaultVgaPalette(), Scrambled()}) {
    Load(start);
    int64_t before = clock_.MonotonicMs();
    FadeOut();
    EXPECT_EQ(FramesBetween(before, clock_.MonotonicMs()), 64);
    EXPECT_EQ(CurrentDac(), DacPalette{});
  }
}

TEST_F(PaletteTest, FadeOutLowersEveryComponentOneLevelAStep) {
  Load(Scrambled());
  // Stop the fade after ten steps by watching the frames go by.
  DacPalette expected = Scrambled();
  for (DacEntry& e : expected)
    for (uint8_t* c : {&e.red, &e.green, &e.blue}) *c = *c > 10 ? *c - 10 : 0;
  DacPalette seen{};
  int steps = 0;
  uint64_t generation = platform::DacGeneration();
  clock_.on_sleep = [&](int) {
    if (platform::DacGeneration() != generation) {
      generation = platform::DacGeneration();
      if (++steps == 10) seen = CurrentDac();
    }
  };
  FadeOut();
  clock_.on_sleep = nullptr;
  EXPECT_EQ(seen, expected);
}

TEST_F(PaletteTest, FadeInAfterSetBlackPaletteEndsAtTheSavedPalette) {
  Load(Scrambled());
  SavePalette();
  EXPECT_EQ(SavedPalette(), Scrambled());
  SetBlackPalette();
  EXPECT_EQ(CurrentDac(), DacPalette{});
  int64_t before = clock_.MonotonicMs();
  FadeIn();
  EXPECT_EQ(FramesBetween(before, clock_.MonotonicMs()), 64);
  EXPECT_EQ(CurrentDac(), Scrambled());
}

TEST_F(PaletteTest, FadeInLeavesAComponentAboveItsSavedValue) {
  SavePalette();  // the default palette: entry 1 is {0, 0, 42}
  SetBlackPalette();
  WriteDacEntry(1, 50, 0, 63);
  WriteDacEntry(7, 42, 60, 10);
  FadeIn();
  EXPECT_EQ(CurrentDac()[1], (DacEntry{50, 0, 63}));
  EXPECT_EQ(CurrentDac()[7], (DacEntry{42, 60, 42}));
  EXPECT_EQ(CurrentDac()[63], (DacEntry{63, 63, 63}));
}

// The fades are the show's longest waits without a pause: SIGTERM ends it there.
TEST_F(PaletteTest, TerminateDuringAFadeEndsTheProgram) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        platform::InstallSignalHandlers();
        raise(SIGTERM);
        FadeOut();
        std::fprintf(stderr, "the fade ran to its end\n");
      },
      ::testing::ExitedWithCode(platform::kTerminatedExitCode), "^$");
}

TEST_F(PaletteTest, SavePaletteDoesNotWait) {
  int64_t before = clock_.MonotonicMs();
  SavePalette();
  EXPECT_EQ(clock_.MonotonicMs(), before);
  EXPECT_EQ(SavedPalette(), platform::DefaultVgaPalette());
}

}  // namespace
}  // namespace bbsad
