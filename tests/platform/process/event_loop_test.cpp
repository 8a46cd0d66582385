// The one wait: steps in their order, sources and their bounds, and signals
// that are never missed, also when they come between the last look and the wait.
#include "platform/process/event_loop.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "fakes/fake_clock.h"
#include "platform/process/process_exit.h"
#include "platform/process/process_state.h"
#include "platform/process/waits.h"
#include "support/child_end.h"

namespace platform {
namespace {

class EventLoopTest : public ::testing::Test {
 protected:
  void SetUp() override { ResetProcessForTests(); }
  void TearDown() override { ResetProcessForTests(); }
};

// Runs body in a child process; its return value is the exit code, an end by
// the process's exit path gives that path's code. Killed after 10 s.
int RunChild(const std::function<int()>& body) {
  fflush(nullptr);
  pid_t pid = fork();
  if (pid == 0) {
    alarm(10);
    _exit(body());
  }
  return platform_test::WaitForEnd(pid);
}

TEST_F(EventLoopTest, StepsRunInTheirDeclaredOrderWhateverTheOrderSet) {
  std::string order;
  SetBeforeWaitStep(BeforeWaitStep::kPublishToWatchers, [&] { order += 'P'; });
  SetBeforeWaitStep(BeforeWaitStep::kDrainLine, [&] { order += 'L'; });
  SetBeforeWaitStep(BeforeWaitStep::kRenderDisplay, [&] { order += 'R'; });
  RunBeforeWaitSteps();
  EXPECT_EQ(order, "LRP");
  // A step set again replaces the last; a frame tick runs none.
  SetBeforeWaitStep(BeforeWaitStep::kRenderDisplay, [&] { order += 'r'; });
  order.clear();
  WaitOnce(Milliseconds(0), WaitFor::kPause);
  WaitOnce(Milliseconds(1), WaitFor::kFrameTick);
  EXPECT_EQ(order, "LrP");
}

TEST_F(EventLoopTest, TheWaitLastsUntilTheEarliestSourceIsDue) {
  fakes::FakeClock clock;
  SetClock(&clock);
  struct Case {
    int max_ms;
    std::vector<int> due;  // one source each
    WaitFor purpose;
    int waited;
  };
  const Case cases[] = {
      {1000, {}, WaitFor::kInput, 1000},     {1000, {-1, 300, 700}, WaitFor::kInput, 300},
      {-1, {-1, 250}, WaitFor::kInput, 250}, {1000, {0}, WaitFor::kInput, 0},
      {200, {500}, WaitFor::kPause, 200},
  };
  for (const Case& c : cases) {
    ResetProcessForTests();
    SetClock(&clock);
    for (size_t i = 0; i < c.due.size(); ++i) {
      int due = c.due[i];
      SetWaitSource("source " + std::to_string(i),
                    {.due_in = [due](WaitFor) { return Milliseconds(due); }});
    }
    int64_t before = clock.MonotonicMs();
    WaitOnce(Milliseconds(c.max_ms), c.purpose);
    EXPECT_EQ(clock.MonotonicMs() - before, c.waited) << "max " << c.max_ms;
  }
  SetClock(nullptr);
}

TEST_F(EventLoopTest, ReadySourceIsServedAndAPauseLeavesInputOut) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  ASSERT_EQ(write(fds[1], "k", 1), 1);
  std::vector<WaitFor> asked;
  short seen = 0;
  SetWaitSource("pipe", {.descriptors =
                             [&](pollfd* out, int room, WaitFor purpose) {
                               asked.push_back(purpose);
                               if (purpose != WaitFor::kInput || room < 1) return 0;
                               out[0] = pollfd{fds[0], POLLIN, 0};
                               return 1;
                             },
                         .ready =
                             [&](const pollfd* in, int count) {
                               if (count == 1) seen = in[0].revents;
                             }});
  // The byte stays unread: a pause must neither end at it nor serve it.
  EXPECT_FALSE(WaitOnce(Milliseconds(30), WaitFor::kPause));
  EXPECT_EQ(seen, 0);
  EXPECT_TRUE(WaitOnce(Milliseconds(5000), WaitFor::kInput));
  EXPECT_TRUE(seen & POLLIN);
  EXPECT_EQ(asked, (std::vector<WaitFor>{WaitFor::kPause, WaitFor::kInput}));
  RemoveWaitSource("pipe");
  seen = 0;
  EXPECT_FALSE(WaitOnce(Milliseconds(10), WaitFor::kInput));
  EXPECT_EQ(seen, 0);
  close(fds[0]);
  close(fds[1]);
}

// The signal comes after the wait's last look at the flags (while it gathers its
// descriptors) and before it blocks: the wait must still end at once.
struct LateSignalCase {
  const char* name;
  int signal;
  int code;
};

void PrintTo(const LateSignalCase& c, std::ostream* os) {
  *os << c.name;
}

class LateSignal : public EventLoopTest, public ::testing::WithParamInterface<LateSignalCase> {};

TEST_P(LateSignal, ComingJustBeforeTheWaitIsNotMissed) {
  const LateSignalCase& c = GetParam();
  int code = RunChild([&] {
    InstallSignalHandlers();
    int actions = 0;
    SetHangupAction([&] { ++actions; });
    bool raised = false;
    SetWaitSource("late", {.descriptors = [&](pollfd*, int, WaitFor) {
                    if (!raised) raise(c.signal);
                    raised = true;
                    return 0;
                  }});
    // Without the wake-up the wait would last until the alarm kills the child.
    if (!WaitOnce(kNoTimeLimit, WaitFor::kInput)) return 2;
    if (actions != 1) return 3;
    WaitOnce(Milliseconds(0), WaitFor::kPause);
    return actions == 1 ? 0 : 4;  // acted on once
  });
  EXPECT_EQ(code, c.code);
}

INSTANTIATE_TEST_SUITE_P(Signals, LateSignal,
                         ::testing::Values(LateSignalCase{"Term", SIGTERM, 128 + SIGTERM},
                                           LateSignalCase{"Quit", SIGQUIT, 128 + SIGQUIT},
                                           LateSignalCase{"Hangup", SIGHUP, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(EventLoopTest, HangupEndsAPauseEarly) {
  int code = RunChild([] {
    InstallSignalHandlers();
    SetWaitSource("late", {.descriptors = [](pollfd*, int, WaitFor) {
                    if (!HangupReceived()) raise(SIGHUP);
                    return 0;
                  }});
    Delay(Milliseconds(60000));  // the child's alarm comes first if the pause goes on
    return HangupReceived() ? 0 : 2;
  });
  EXPECT_EQ(code, 0);
}

bool held_work_done = false;

// The end by the signal tells whether the held work got to its end first.
void EndTellingTheHeldWork() {
  EndProcess(held_work_done ? 128 + SIGTERM : 5);
}

TEST_F(EventLoopTest, HeldEndsWaitUntilTheWorkIsDone) {
  int code = RunChild([] {
    InstallSignalHandlers();
    RegisterExitProcedure(EndTellingTheHeldWork);
    {
      EndsHeld held;
      raise(SIGTERM);
      WaitOnce(Milliseconds(0), WaitFor::kPause);
      Delay(Milliseconds(1));
      held_work_done = true;
    }
    WaitOnce(Milliseconds(0), WaitFor::kPause);
    return 2;  // the wait after must have ended the process
  });
  EXPECT_EQ(code, 128 + SIGTERM);
}

}  // namespace
}  // namespace platform
