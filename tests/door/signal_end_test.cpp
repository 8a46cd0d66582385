// SIGTERM and SIGINT end the door at the next pass of the key wait, also while
// keys keep coming, and at the next pause; never in a write (what was written
// lands whole) and never inside the exit procedure.
#include <gtest/gtest.h>
#include <signal.h>

#include <functional>
#include <string>

#include "door/door_output.h"
#include "door/key_input.h"
#include "door_fixture.h"
#include "platform/process/waits.h"

using namespace door;

namespace doortest {
namespace {

struct SignalCase {
  const char* name;
  int signal;
  std::function<void()> work;  // runs after the signal has come
  int code;
  const char* report;  // what the exit procedure found done
};

int writes_done = 0;

void PrintTo(const SignalCase& s, std::ostream* os) {
  *os << s.name;
}

class SignalEnd : public DoorTest, public ::testing::WithParamInterface<SignalCase> {};

TEST_P(SignalEnd, EndsAtTheNextPassOrWrite) {
  const SignalCase& c = GetParam();
  OpenLocal();
  keys_.Type(std::string(5000, 'x'));
  ChildEnd end = RunToEnd(
      [&] {
        platform::InstallSignalHandlers();
        raise(c.signal);
        c.work();
      },
      [] { return "ended after " + std::to_string(writes_done) + " writes"; });
  EXPECT_EQ(end.code, c.code);
  EXPECT_EQ(end.report, c.report);
}

void GetKeys() {
  for (int i = 0; i < 5000; ++i) DoorGetKey();
}
void WriteThenPause() {
  for (; writes_done < 5000; ++writes_done) DoorWrite("text ");
  platform::Delay(platform::Milliseconds(10));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SignalEnd,
    ::testing::Values(SignalCase{"TermWhileKeysKeepComing", SIGTERM, GetKeys, 128 + SIGTERM,
                                 "ended after 0 writes"},
                      SignalCase{"IntWhileKeysKeepComing", SIGINT, GetKeys, 128 + SIGINT,
                                 "ended after 0 writes"},
                      SignalCase{"TermAfterWritesAtThePause", SIGTERM, WriteThenPause,
                                 128 + SIGTERM, "ended after 5000 writes"},
                      SignalCase{"IntAfterWritesAtThePause", SIGINT, WriteThenPause, 128 + SIGINT,
                                 "ended after 5000 writes"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SignalEnd, SignalDuringTheExitProcedureLetsItFinish) {
  OpenLocal();
  keys_.Type("k");
  ChildEnd end = RunToEnd([] { platform::InstallSignalHandlers(); },
                          [] {
                            raise(SIGTERM);
                            DoorWrite("bye");
                            DoorGetKey();
                            return std::string("whole");
                          });
  EXPECT_EQ(end.code, 99);
  EXPECT_EQ(end.report, "whole");
}

}  // namespace
}  // namespace doortest
