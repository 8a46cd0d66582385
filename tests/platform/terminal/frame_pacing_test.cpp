#include "platform/terminal/frame_pacing.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

// A terminal that takes `per_ms` bytes a millisecond, its buffer full at 0 and
// again at `ms` after being given what it took meanwhile.
FramePacer SeenBehind(double per_ms, int64_t ms) {
  FramePacer pacer;
  FrameBytesSent(pacer, 0, 4000, true);
  FrameBytesSent(pacer, ms, static_cast<size_t>(per_ms * static_cast<double>(ms)), true);
  return pacer;
}

TEST(FramePacing, ATerminalNeverSeenBehindGetsEveryFrame) {
  FramePacer pacer;
  for (int64_t t = 0; t < 2000; t += 14) {
    ASSERT_TRUE(ReadyForFrame(pacer, t, 0)) << t;
    FrameBytesSent(pacer, t, 50000, false);
  }
  EXPECT_EQ(TerminalRate(pacer), 0);
  EXPECT_EQ(QueuedEstimate(pacer, 2000), 0);
}

// Taken as somewhat slower than seen, never faster.
TEST(FramePacing, TheRateIsLearntBetweenTwoFullBuffersAndNotFromOneChunk) {
  struct Case {
    int64_t ms;
    bool learnt;
  } cases[] = {{14, false}, {100, false}, {200, true}, {400, true}, {600, false}};
  for (const Case& c : cases) {
    double rate = TerminalRate(SeenBehind(125, c.ms));
    if (c.learnt) {
      EXPECT_LT(rate, 125) << c.ms;
      EXPECT_GT(rate, 125 / 2) << c.ms;
    } else {
      EXPECT_EQ(rate, 0) << c.ms;
    }
  }
}

// What was given drains at the learnt rate; the next frame waits for it.
TEST(FramePacing, AFrameWaitsUntilTheOneBeforeIsTaken) {
  FramePacer pacer = SeenBehind(100, 200);
  double rate = TerminalRate(pacer);
  ASSERT_GT(rate, 0);
  double queued = QueuedEstimate(pacer, 200);
  EXPECT_GT(queued, 17000);  // what went in at the end sits behind what came first
  EXPECT_FALSE(ReadyForFrame(pacer, 200, 0));
  int64_t drained = 200 + static_cast<int64_t>(queued / rate) + 1;
  EXPECT_FALSE(ReadyForFrame(pacer, drained - 10, 0));
  EXPECT_TRUE(ReadyForFrame(pacer, drained, 0));
  FrameBytesSent(pacer, drained, 3400, false);
  int64_t taken = static_cast<int64_t>(3400 / rate) + 1;
  EXPECT_FALSE(ReadyForFrame(pacer, drained + taken - 10, 0));
  EXPECT_TRUE(ReadyForFrame(pacer, drained + taken, 0));
}

TEST(FramePacing, ALineThatReportsItsQueueIsBelieved) {
  FramePacer pacer;
  EXPECT_FALSE(ReadyForFrame(pacer, 0, 1));
  EXPECT_TRUE(ReadyForFrame(pacer, 0, 0));
}

// Before a frame that must not wait, one goes only if it will be taken by then.
TEST(FramePacing, RoomIsLeftForAFrameThatMustNotWait) {
  struct Case {
    size_t last_frame;
    int room_ms;
    bool ready;
  } cases[] = {{3000, 14, false}, {800, 14, true}, {3000, 50, true}, {3000, -1, true}};
  for (const Case& c : cases) {
    FramePacer pacer = SeenBehind(100, 200);
    int64_t later = 10000 - 1;  // drained, the rate still remembered
    pacer.last_frame = c.last_frame;
    EXPECT_EQ(ReadyForFrame(pacer, later, 0, c.room_ms), c.ready)
        << c.last_frame << " " << c.room_ms;
  }
  FramePacer unknown;
  unknown.last_frame = 100000;
  EXPECT_TRUE(ReadyForFrame(unknown, 0, 0, 14)) << "a terminal that keeps up loses nothing";
}

TEST(FramePacing, ARateNotSeenForLongIsLearntAnew) {
  FramePacer pacer = SeenBehind(100, 200);
  EXPECT_TRUE(ReadyForFrame(pacer, 5000, 0));
  EXPECT_GT(TerminalRate(pacer), 0);
  EXPECT_TRUE(ReadyForFrame(pacer, 10300, 0));
  EXPECT_EQ(TerminalRate(pacer), 0);
}

}  // namespace
}  // namespace platform
