// SIGTERM and SIGINT end the door at the next pass of the key wait and at the
// next write, also while keys keep coming; never inside the exit procedure.
#include <gtest/gtest.h>
#include <signal.h>

#include <functional>
#include <string>

#include "door/door_output.h"
#include "door/key_input.h"
#include "door_fixture.h"

namespace doortest {
namespace {

struct SignalCase {
  const char* name;
  int signal;
  std::function<void()> work;  // runs after the signal has come
  int code;
};

void PrintTo(const SignalCase& s, std::ostream* os) {
  *os << s.name;
}

class SignalEnd : public DoorTest, public ::testing::WithParamInterface<SignalCase> {};

TEST_P(SignalEnd, EndsAtTheNextPassOrWrite) {
  const SignalCase& c = GetParam();
  OpenLocal();
  keys.Type(std::string(5000, 'x'));
  ChildEnd end = RunToEnd(
      [&] {
        platform::InstallSignalHandlers();
        raise(c.signal);
        c.work();
      },
      [] { return std::string("ended"); });
  EXPECT_EQ(end.code, c.code);
  EXPECT_EQ(end.report, "ended");
}

void GetKeys() {
  for (int i = 0; i < 5000; ++i) DoorGetKey();
}
void Write() {
  for (int i = 0; i < 5000; ++i) DoorWrite("text ");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SignalEnd,
    ::testing::Values(SignalCase{"TermWhileKeysKeepComing", SIGTERM, GetKeys, 128 + SIGTERM},
                      SignalCase{"IntWhileKeysKeepComing", SIGINT, GetKeys, 128 + SIGINT},
                      SignalCase{"TermAtAWrite", SIGTERM, Write, 128 + SIGTERM},
                      SignalCase{"IntAtAWrite", SIGINT, Write, 128 + SIGINT}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SignalEnd, SignalDuringTheExitProcedureLetsItFinish) {
  OpenLocal();
  keys.Type("k");
  ChildEnd end = RunToEnd([] { platform::InstallSignalHandlers(); },
                          [] {
                            raise(SIGTERM);
                            DoorWrite("bye");  // looks at the signal
                            DoorGetKey();
                            return std::string("whole");
                          });
  EXPECT_EQ(end.code, 99);
  EXPECT_EQ(end.report, "whole");
}

}  // namespace
}  // namespace doortest
