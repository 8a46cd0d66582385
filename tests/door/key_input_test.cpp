#include "door/key_input.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <map>

#include "door/door_clock.h"
#include "door/door_output.h"
#include "door/status_bar.h"
#include "door_fixture.h"

using namespace door;

namespace {

using doortest::AttrAt;
using doortest::RowText;
using doortest::RunToEnd;

constexpr int64_t kSecond = 1000;

// The idle and time fields of the bar as they stood at every wait, by second waited.
struct FieldView {
  std::string idle, time;
  uint8_t idle_attr, time_attr;
};

class KeyInputTest : public doortest::DoorTest {
 protected:
  void WatchFields() {
    clock_.on_poll = [this](int) {
      fields_[clock_.MonotonicMs() / kSecond] =
          FieldView{RowText(25, 65, 69), RowText(25, 74, 80), AttrAt(65, 25), AttrAt(74, 25)};
    };
  }
  // Local call, module style: 380 s inactivity limit.
  void OpenModuleLocal(int32_t seconds) {
    TheDoor().InactivityLimit = 380;
    OpenLocal(seconds);
  }
  // Milliseconds from now on the fake clock.
  int64_t In(double seconds) {
    return clock_.MonotonicMs() + static_cast<int64_t>(seconds * kSecond);
  }
  std::map<int64_t, FieldView> fields_;
};

TEST_F(KeyInputTest, IdleFieldShowsZeroUpTo15Seconds) {
  WatchFields();
  OpenModuleLocal(3600);
  keys_.Type("a", 20 * kSecond);
  keys_.Type("b", 30 * kSecond);
  EXPECT_EQ(DoorGetKey(), 'a');
  EXPECT_EQ(fields_[0].idle, "0:00 ");
  EXPECT_EQ(fields_[15].idle, "0:00 ");
  EXPECT_EQ(fields_[16].idle, "0:16 ");
  EXPECT_EQ(fields_[19].idle, "0:19 ");
  EXPECT_EQ(fields_[19].idle_attr, 0x1B);
  EXPECT_EQ(DoorGetKey(), 'b');
  EXPECT_EQ(fields_[20].idle, "0:00 ");  // the key reset it
}

TEST_F(KeyInputTest, InactivityWarningBellsOncePerCall) {
  WatchFields();
  OpenRemote(3600);
  TheDoor().InactivityLimit = 380;
  clock_.sleeps.clear();
  keys_.Type("k", 330 * kSecond);  // the door opened at 1 s
  EXPECT_EQ(DoorGetKey(), 'k');
  EXPECT_EQ(line_.Sent(), "\a\a\a");
  EXPECT_EQ(bells_, 0);  // remote: only the caller hears them
  EXPECT_EQ(clock_.sleeps, std::vector<int>{500});
  EXPECT_EQ(fields_[319].idle_attr, 0x1B);
  EXPECT_EQ(fields_[321].idle, "5:20 ");
  EXPECT_EQ(fields_[321].idle_attr, 0x9A);

  // Time spent elsewhere: the next call starts inside the window and warns again.
  line_.calls.clear();
  clock_.Advance(325 * kSecond);
  keys_.Type("m", clock_.MonotonicMs() + 2 * kSecond);
  EXPECT_EQ(DoorGetKey(), 'm');
  EXPECT_EQ(line_.Sent(), "\a\a\a");
}

TEST_F(KeyInputTest, LocalBellsSoundOnALocalCall) {
  OpenModuleLocal(3600);
  keys_.Type("k", 321 * kSecond);
  EXPECT_EQ(DoorGetKey(), 'k');
  EXPECT_EQ(bells_, 3);
}

TEST_F(KeyInputTest, InactivityTimeoutAt380Seconds) {
  OpenRemote(3600);
  TheDoor().InactivityLimit = 380;
  keys_.Type("x", 400 * kSecond);
  auto end = RunToEnd([] { DoorGetKey(); },
                      [&] {
                        return std::to_string(clock_.MonotonicMs() / kSecond) + "|" +
                               std::to_string(TheDoor().IdleSeconds) + "|" + line_.Sent();
                      });
  EXPECT_EQ(end.code, 0);
  EXPECT_EQ(end.report, "381|380|\a\a\a\x1b[1;31;40m\r\n* Keyboard inactivity timeout!\r\n");
}

TEST_F(KeyInputTest, InactivityOffAtZero) {
  WatchFields();
  OpenLocal(100000);
  TheDoor().InactivityLimit = 0;
  keys_.Type("z", 2000 * kSecond);
  EXPECT_EQ(DoorGetKey(), 'z');
  EXPECT_EQ(fields_[1999].idle, "     ");
  EXPECT_EQ(bells_, 0);
}

TEST_F(KeyInputTest, TimeLeftField) {
  struct Case {
    int32_t seconds;
    const char* shown;
  };
  const Case cases[] = {
      {59999, "999:59 "}, {60000, "1000:00"}, {300, "5:00   "}, {61, "1:01   "}, {3599, "59:59  "}};
  for (const Case& c : cases) {
    WatchFields();
    OpenLocal(c.seconds);
    keys_.Type("k", clock_.MonotonicMs() + 500);
    EXPECT_EQ(DoorGetKey(), 'k');
    const FieldView& shown = fields_.begin()->second;
    EXPECT_EQ(shown.time, c.shown) << c.seconds;
    EXPECT_EQ(shown.time_attr, 0x1B);
    fields_.clear();
  }
}

TEST_F(KeyInputTest, OneMinuteWarningOncePerDescent) {
  OpenRemote(62);
  DoorSetColor(platform::TextAttribute(14));
  line_.calls.clear();
  keys_.Type("a", In(1));
  keys_.Type("b", In(20));
  EXPECT_EQ(DoorGetKey(), 'a');  // 61 left: no warning yet
  EXPECT_EQ(line_.Sent(), "");
  EXPECT_EQ(DoorGetKey(), 'b');
  const std::string warning =
      "\a\a\x1b[1;31;40m\r\n* You have less then 1 minute left online!\r\n\x1b[1;33;40m";
  EXPECT_EQ(line_.Sent(), warning);
  EXPECT_EQ(TheDoor().CurrentColor, 14);
  EXPECT_TRUE(TheDoor().LowTimeWarned);

  TheDoor().SecondsLeft = 120;  // time given back: armed again on the way down
  line_.calls.clear();
  keys_.Type("c", In(5));
  keys_.Type("d", In(90));
  EXPECT_EQ(DoorGetKey(), 'c');
  EXPECT_FALSE(TheDoor().LowTimeWarned);
  EXPECT_EQ(DoorGetKey(), 'd');
  EXPECT_EQ(line_.Sent(), warning);
}

TEST_F(KeyInputTest, TimeExpiredAtZero) {
  OpenLocal(3);
  std::string field;
  auto end = RunToEnd(
      [&] {
        // The first console write of the end is the time text: the bar is still there.
        platform::Console().SetLineEcho([&](uint8_t) {
          if (field.empty() && TheDoor().SecondsLeft <= 0)
            field = RowText(25, 74, 80) + "/" + std::to_string(AttrAt(74, 25));
        });
        DoorGetKey();
      },
      [&] {
        return field + "|" + std::to_string(clock_.MonotonicMs() / kSecond) + "|" +
               RowText(2).substr(0, 42) + "|" + RowText(3).substr(0, 9) + "|" +
               RowText(5).substr(0, 37);
      });
  EXPECT_EQ(end.code, 0);
  // The one-minute warning came first, on the first pass.
  EXPECT_EQ(end.report,
            "-0:00  /28|3|* You have less then 1 minute left online!|00:00:00 |"
            "* Daily time limit has been exceeded!");
}

TEST_F(KeyInputTest, OverdrawnTimeShowsMinutesOver) {
  OpenRemote(10);
  clock_.Advance(85 * kSecond);  // the module was busy
  std::string field;
  auto end = RunToEnd(
      [&] {
        line_.on_transmit = [&](uint8_t) {
          if (field.empty()) field = RowText(25, 74, 80);
        };
        DoorGetKey();
      },
      [&] { return field + "|" + line_.Sent(); });
  EXPECT_EQ(end.code, 0);
  EXPECT_EQ(end.report,
            "-1:15  |\x1b[1;31;40m-00:01:15\r\n\r\n* Daily time limit has been exceeded!\r\n");
}

TEST_F(KeyInputTest, KeyInThePassTheTimeRunsOutIsNotReturned) {
  OpenRemote(5);
  keys_.Type("q", In(5));
  auto end = RunToEnd([] { DoorGetKey(); },
                      [&] {
                        return std::to_string(TheDoor().LastKey) + "|" +
                               std::to_string(keys_.reads) + "|" +
                               std::to_string(TheDoor().SecondsLeft);
                      });
  EXPECT_EQ(end.code, 0);
  EXPECT_EQ(end.report, "113|1|0");  // 'q' was read, then the time limit ended the door
}

TEST_F(KeyInputTest, KeyInThePassTheCarrierDropsIsNotReturned) {
  OpenRemote(3600);
  line_.Send("r", In(3));
  line_.DropCarrierAt(In(3));
  auto end = RunToEnd([] { DoorGetKey(); },
                      [&] { return std::to_string(TheDoor().LastKey) + "|" + line_.Trace(); });
  EXPECT_EQ(end.code, 0);
  EXPECT_EQ(end.report, "114|Receive(0)");
}

TEST_F(KeyInputTest, ExtendedAndRemoteZeroKeys) {
  OpenRemote(3600);
  keys_.TypeExtended(72);
  keys_.Type("\r");
  EXPECT_EQ(DoorGetKey(), 72);
  EXPECT_EQ(DoorGetKey(), 13);
  line_.Send(std::string("\0x", 2));
  EXPECT_EQ(DoorGetKey(), 'x');
  EXPECT_EQ(keys_.reads, 3);
}

// A prompt gets Backspace for DEL, from either side.
TEST_F(KeyInputTest, DelIsBackspace) {
  OpenRemote(3600);
  line_.Send("\x7f");
  keys_.Type("\x7f");
  EXPECT_EQ(DoorGetKey(), 8);
  EXPECT_EQ(DoorGetKey(), 8);
}

// Every look at a source is a system call: a pass looks at each once, and the
// answer to the last key goes out before anything else is looked at.
TEST_F(KeyInputTest, APassLooksAtEachSourceOnceAndSendsTheAnswerFirst) {
  OpenRemote(3600);
  line_.Send("ab");
  EXPECT_EQ(DoorGetKey(), 'a');
  DoorWrite("a");
  line_.calls.clear();
  keys_.looks = 0;
  EXPECT_EQ(DoorGetKey(), 'b');
  ASSERT_FALSE(line_.calls.empty());
  EXPECT_EQ(line_.calls.front().op, fakes::SerialCall::kDrain);
  EXPECT_EQ(keys_.looks, 1);
  // A pass that finds nothing tests the carrier with the status it already has.
  line_.calls.clear();
  keys_.Type("k", clock_.MonotonicMs() + 1);
  EXPECT_EQ(DoorGetKey(), 'k');
  size_t statuses = 0;
  for (const fakes::SerialCall& call : line_.calls)
    statuses += call.op == fakes::SerialCall::kStatus;
  EXPECT_EQ(statuses, 2u) << "one a pass: the idle pass and the pass of the key";
}

TEST_F(KeyInputTest, LocalKeyFirstWhenBothWait) {
  OpenRemote(3600);
  line_.Send("R");
  keys_.Type("L");
  EXPECT_EQ(DoorGetKey(), 'L');
  EXPECT_EQ(DoorGetKey(), 'R');
}

TEST_F(KeyInputTest, EveryCodeResetsIdle) {
  OpenModuleLocal(3600);
  keys_.Type(std::string(1, '\0'), 300 * kSecond);
  keys_.Type("H", 370 * kSecond);  // 70 s after the 0
  EXPECT_EQ(DoorGetKey(), 'H');
  EXPECT_EQ(bells_, 0);  // counted from the start it would have warned at 320 s
}

TEST_F(KeyInputTest, LocalCallNeverCallsTheDriver) {
  OpenModuleLocal(3600);
  keys_.Type("a", 5 * kSecond);
  EXPECT_EQ(DoorGetKey(), 'a');
  EXPECT_EQ(line_.DriverCalls(), 0u);
}

TEST_F(KeyInputTest, StatusRowZeroStillCounts) {
  OpenLocal(600, 0);
  TheDoor().InactivityLimit = 380;
  keys_.Type("a", 330 * kSecond);
  EXPECT_EQ(DoorGetKey(), 'a');
  for (int row = 1; row <= 25; ++row) EXPECT_EQ(RowText(row), std::string(80, ' ')) << row;
  EXPECT_EQ(TheDoor().SecondsLeft, 270);
  EXPECT_EQ(bells_, 3);
}

TEST_F(KeyInputTest, WaitsBlockUntilTheNextSecond) {
  OpenRemote(3600);
  clock_.Advance(300);  // off the second
  keys_.Type("a", In(20));
  clock_.poll_timeouts.clear();
  EXPECT_EQ(DoorGetKey(), 'a');
  // About one wake-up a second, each until the next whole second, none spinning.
  ASSERT_GE(clock_.poll_timeouts.size(), 20u);
  ASSERT_LE(clock_.poll_timeouts.size(), 21u);
  for (int timeout : clock_.poll_timeouts) {
    EXPECT_GE(timeout, 1);
    EXPECT_LE(timeout, 1000);
  }
  EXPECT_EQ(clock_.poll_timeouts.front(), 700);  // the clock counted from the open at 1 s
  EXPECT_EQ(TheDoor().SecondsLeft, 3600 - 20);
}

TEST_F(KeyInputTest, WallClockJumpsDoNotCount) {
  OpenLocal(600);
  keys_.Type("a", 2 * kSecond);
  clock_.on_poll = [&](int) { clock_.JumpWallClock(3600); };
  EXPECT_EQ(DoorGetKey(), 'a');
  EXPECT_EQ(TheDoor().SecondsLeft, 598);
}

TEST_F(KeyInputTest, CountsAcrossTheClockWrap) {
  clock_.SetWallClock({2048, 2, 4, 3, 14, 3});  // five seconds before 2^31
  ResetClockSeconds();
  OpenLocal(600);
  keys_.Type("a", 10 * kSecond);
  EXPECT_EQ(DoorGetKey(), 'a');
  EXPECT_LT(TheDoor().LastClock, 0);  // the count wrapped on the way
  EXPECT_EQ(TheDoor().SecondsLeft, 590);
}

TEST_F(KeyInputTest, BeforeTheDoorOpensNoKeyIsRead) {
  keys_.Type("a");
  EXPECT_EQ(DoorGetKey(), 0);
  EXPECT_EQ(keys_.Pending(), 1u);
}

TEST_F(KeyInputTest, CarrierLossEndsWithoutTouchingTheLine) {
  OpenRemote(3600);
  line_.DropCarrierAt(In(3));
  auto end = RunToEnd([] { DoorGetKey(); },
                      [&] {
                        return line_.Trace() + "|" + std::to_string(line_.Sent().size()) + "|" +
                               RowText(2).substr(0, 15) + "|" +
                               std::to_string(clock_.MonotonicMs() / kSecond);
                      });
  EXPECT_EQ(end.code, 0);
  EXPECT_EQ(end.report, "|0|* Lost Carrier!|4");
}

TEST_F(KeyInputTest, HangupOnALocalCallIsACarrierLoss) {
  OpenLocal(3600);
  auto end = RunToEnd(
      [] {
        platform::InstallSignalHandlers();
        raise(SIGHUP);
        DoorGetKey();
      },
      [&] { return RowText(2).substr(0, 15) + "|" + std::to_string(TheDoor().Online); });
  EXPECT_EQ(end.code, 0);
  EXPECT_EQ(end.report, "* Lost Carrier!|0");
}

}  // namespace
