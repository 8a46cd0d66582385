// A headless door nobody watches sleeps from deadline to deadline instead of
// ticking every second. The same scripts, run seen and unseen, must give the
// caller the same bytes at the same moments and end the same way.
#include <gtest/gtest.h>

#include "door/door_output.h"
#include "door/key_input.h"
#include "door_fixture.h"
#include "platform/terminal/screen_watch.h"

using namespace door;

namespace {

using doortest::RowText;
using doortest::RunToEnd;

constexpr int64_t kSecond = 1000;

enum class Script {
  kIdleWarningThenKeys,
  kInactivityLimit,
  kOneMinuteWarning,
  kTimeLimit,
  kCarrierLoss,
  kLocalBells,
  kLineKeys,
};

struct Case {
  const char* name;
  Script script;
};

void PrintTo(const Case& c, std::ostream* os) {
  *os << c.name;
}

class UnseenKeyWaitTest : public doortest::DoorTest {
 protected:
  void TearDown() override {
    platform::TreatScreenAsSeen(true);
    DoorTest::TearDown();
  }
  int64_t In(double seconds) {
    return clock_.MonotonicMs() + static_cast<int64_t>(seconds * kSecond);
  }

  void Play(Script script) {
    switch (script) {
      case Script::kIdleWarningThenKeys:
        OpenRemote(3600);
        TheDoor().InactivityLimit = 380;
        keys_.Type("k", In(330));
        DoorGetKey();
        keys_.Type("m", In(45));
        DoorGetKey();
        break;
      case Script::kInactivityLimit:
        OpenRemote(3600);
        TheDoor().InactivityLimit = 380;
        DoorGetKey();
        break;
      case Script::kOneMinuteWarning:
        OpenRemote(200);
        TheDoor().InactivityLimit = 0;
        keys_.Type("a", In(100.2));
        keys_.Type("b", In(150.7));
        DoorGetKey();
        DoorGetKey();
        break;
      case Script::kTimeLimit:
        OpenRemote(150);
        TheDoor().InactivityLimit = 0;
        DoorGetKey();
        break;
      case Script::kCarrierLoss:
        OpenRemote(3600);
        TheDoor().InactivityLimit = 380;
        line_.DropCarrierAt(In(200.5));
        DoorGetKey();
        break;
      case Script::kLocalBells:
        OpenLocal(3600);
        TheDoor().InactivityLimit = 380;
        keys_.Type("k", In(321));
        DoorGetKey();
        break;
      case Script::kLineKeys:
        OpenRemote(3600);
        TheDoor().InactivityLimit = 380;
        line_.Send("ab", In(90.3));
        DoorGetKey();
        DoorGetKey();
        break;
    }
    platform::EndProcess(98);
  }

  struct Outcome {
    doortest::ChildEnd end;
    size_t waits = 0;
  };

  // What the caller got and when, the bells, and how the door stood at its end.
  Outcome Run(Script script, bool seen) {
    std::string first_sent_at;
    doortest::ChildEnd end = RunToEnd(
        [&] {
          platform::TreatScreenAsSeen(seen);
          line_.on_transmit = [&](uint8_t) {
            if (first_sent_at.empty()) first_sent_at = std::to_string(clock_.MonotonicMs());
          };
          Play(script);
        },
        [&] {
          return line_.Sent() + "|first at " + first_sent_at + "|bells " + std::to_string(bells_) +
                 "|end at " + std::to_string(clock_.MonotonicMs()) + "|left " +
                 std::to_string(TheDoor().SecondsLeft) + "|idle " +
                 std::to_string(TheDoor().IdleSeconds) + "|bar " + RowText(25) + "|waits " +
                 std::to_string(clock_.poll_timeouts.size());
        });
    Outcome outcome;
    size_t waits = end.report.rfind("|waits ");
    if (waits != std::string::npos) {
      outcome.waits = std::stoul(end.report.substr(waits + 7));
      end.report.erase(waits);
    }
    outcome.end = end;
    return outcome;
  }
};

class UnseenScripts : public UnseenKeyWaitTest, public ::testing::WithParamInterface<Case> {};

TEST_P(UnseenScripts, TheCallerGetsTheSameWithAFractionOfTheWakeUps) {
  Outcome seen = Run(GetParam().script, true);
  Outcome unseen = Run(GetParam().script, false);
  EXPECT_EQ(unseen.end.code, seen.end.code);
  EXPECT_EQ(unseen.end.report, seen.end.report);
  // Every script spans minutes: a tick a second seen, a handful of wake-ups unseen.
  EXPECT_GE(seen.waits, 90u);
  EXPECT_LE(unseen.waits * 10, seen.waits) << unseen.waits << " vs " << seen.waits;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, UnseenScripts,
    ::testing::Values(Case{"IdleWarningThenKeys", Script::kIdleWarningThenKeys},
                      Case{"InactivityLimit", Script::kInactivityLimit},
                      Case{"OneMinuteWarning", Script::kOneMinuteWarning},
                      Case{"TimeLimit", Script::kTimeLimit},
                      Case{"CarrierLoss", Script::kCarrierLoss},
                      Case{"LocalBells", Script::kLocalBells}, Case{"LineKeys", Script::kLineKeys}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(UnseenKeyWaitTest, SomebodyLookingBringsTheSecondsBack) {
  platform::TreatScreenAsSeen(false);
  OpenRemote(3600);
  TheDoor().InactivityLimit = 380;
  keys_.Type("k", In(100));
  clock_.poll_timeouts.clear();
  // A watcher arrives during the second wait.
  clock_.on_poll = [&](int) {
    if (clock_.poll_timeouts.size() == 2) platform::TreatScreenAsSeen(true);
  };
  EXPECT_EQ(DoorGetKey(), 'k');
  ASSERT_GT(clock_.poll_timeouts.size(), 3u);
  EXPECT_GT(clock_.poll_timeouts[0], 1000);
  for (size_t i = 2; i < clock_.poll_timeouts.size(); ++i) EXPECT_LE(clock_.poll_timeouts[i], 1000);
}

TEST_F(UnseenKeyWaitTest, NoWaitIsLongerThanTheSafetyNet) {
  platform::TreatScreenAsSeen(false);
  OpenRemote(100000);
  TheDoor().InactivityLimit = 0;
  keys_.Type("k", In(600));
  clock_.poll_timeouts.clear();
  EXPECT_EQ(DoorGetKey(), 'k');
  for (int timeout : clock_.poll_timeouts) {
    EXPECT_GE(timeout, 1);
    EXPECT_LE(timeout, 30 * kSecond);
  }
  EXPECT_LE(clock_.poll_timeouts.size(), 21u);
}

}  // namespace
