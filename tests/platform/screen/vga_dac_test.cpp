#include "platform/screen/vga_dac.h"

#include <gtest/gtest.h>

#include "platform/process/clock.h"
#include "platform/screen/screen_state.h"

namespace platform {
namespace {

// Time moves only when the code under test sleeps.
class SteppedClock : public Clock {
 public:
  DosDateTime LocalNow() override { return {}; }
  int64_t MonotonicMs() override { return now; }
  void Sleep(Milliseconds pause) override {
    if (pause.value > 0) now += pause.value;
    ++sleeps;
  }
  int Poll(pollfd*, int, Milliseconds timeout) override {
    Sleep(timeout);
    return 0;
  }
  int64_t now = 1000000;
  int sleeps = 0;
};

class VgaDacTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetScreenForTests();
    SetClock(&clock_);
  }
  void TearDown() override { ResetScreenForTests(); }
  SteppedClock clock_;
};

TEST(VgaDefaultPalette, TextColoursAndTheRest) {
  const DacPalette& p = DefaultVgaPalette();
  struct Case {
    int index;
    DacEntry rgb;
  };
  const Case cases[] = {
      {0, {0, 0, 0}},     {1, {0, 0, 42}},    {20, {42, 21, 0}},  // brown for colour 6
      {7, {42, 42, 42}},  {56, {21, 21, 21}}, {57, {21, 21, 63}},  {62, {63, 63, 21}},
      {63, {63, 63, 63}}, {64, {63, 31, 31}}, {79, {31, 39, 63}},  {80, {45, 45, 63}},
      {104, {0, 0, 28}},  {176, {0, 0, 16}},  {247, {11, 12, 16}}, {248, {0, 0, 0}},
      {255, {0, 0, 0}},
  };
  for (const Case& c : cases) EXPECT_EQ(p[c.index], c.rgb) << "entry " << c.index;
  for (const DacEntry& e : p) {
    EXPECT_LE(e.red, 63);
    EXPECT_LE(e.green, 63);
    EXPECT_LE(e.blue, 63);
  }
}

TEST_F(VgaDacTest, WriteCycleAutoIncrementsAndWraps) {
  uint64_t before = DacGeneration();
  PortOut(kDacWriteIndexPort, 255);
  for (uint8_t v : {1, 2, 3, 4, 5, 0xFF}) PortOut(kDacDataPort, v);
  EXPECT_EQ(CurrentDac()[255], (DacEntry{1, 2, 3}));
  EXPECT_EQ(CurrentDac()[0], (DacEntry{4, 5, 63}));  // upper two bits dropped
  EXPECT_GT(DacGeneration(), before);
  EXPECT_EQ(PortIn(kDacWriteIndexPort), 1);
}

TEST_F(VgaDacTest, ReadCycleIsIndependentOfTheWriteIndex) {
  PortOut(kDacWriteIndexPort, 10);
  PortOut(kDacDataPort, 7);
  PortOut(kDacReadIndexPort, 56);
  EXPECT_EQ(PortIn(kDacReadIndexPort), 0x03);
  uint8_t got[6];
  for (uint8_t& g : got) g = PortIn(kDacDataPort);
  EXPECT_EQ((DacEntry{got[0], got[1], got[2]}), DefaultVgaPalette()[56]);
  EXPECT_EQ((DacEntry{got[3], got[4], got[5]}), DefaultVgaPalette()[57]);
  // The interrupted write carries on where it stopped.
  PortOut(kDacDataPort, 8);
  PortOut(kDacDataPort, 9);
  EXPECT_EQ(CurrentDac()[10], (DacEntry{7, 8, 9}));
  // A new read index restarts the component cycle.
  PortOut(kDacReadIndexPort, 10);
  PortIn(kDacDataPort);
  PortOut(kDacReadIndexPort, 10);
  EXPECT_EQ(PortIn(kDacDataPort), 7);
}

TEST_F(VgaDacTest, RetraceBitFollowsSeventyFramesASecond) {
  // Count retrace starts over one second of polling: 70, with a sleep per read.
  int starts = 0;
  bool previous = PortIn(kInputStatusPort) & kRetraceBit;
  int64_t end = clock_.now + 1000;
  int reads = 0;
  while (clock_.now < end) {
    bool retrace = PortIn(kInputStatusPort) & kRetraceBit;
    if (retrace && !previous) ++starts;
    EXPECT_NE(retrace, previous) << "a repeated poll must wait for the change";
    previous = retrace;
    ++reads;
  }
  EXPECT_EQ(starts, 70);
  EXPECT_EQ(reads, 140);
}

TEST_F(VgaDacTest, RetraceIsAShortPartOfTheFrame) {
  int inRetrace = 0;
  for (int ms = 0; ms < 1000; ++ms) {
    clock_.now = 5000 + ms;
    ResetDac();  // no previous read, so no waiting: a plain sample
    if (PortIn(kInputStatusPort) & kRetraceBit) ++inRetrace;
  }
  EXPECT_EQ(inRetrace, 140);  // two milliseconds of each frame
  EXPECT_EQ(clock_.sleeps, 0);
}

TEST_F(VgaDacTest, OtherPortsFloat) {
  EXPECT_EQ(PortIn(0x3C0), 0xFF);
  PortOut(0x3C0, 1);
  EXPECT_EQ(CurrentDac(), DefaultVgaPalette());
}

}  // namespace
}  // namespace platform
