// A hang-up ends the show at whatever wait it is in: each case runs a wait that
// would last for hours in a fresh process on a pty, then takes the terminal away
// and expects the end by SIGHUP's code, 129.
#include "bbsad/hangup_check.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <cctype>
#include <map>
#include <string>

#include "bbsad/ad_sequence.h"
#include "bbsad/palette.h"
#include "platform/process/process_exit.h"
#include "support/pty_child.h"

namespace bbsad {
namespace {

constexpr int kEndedBodyCode = 98;  // the wait ended by itself: a fault

void SlideBody() {
  SlideLeft(platform::ScreenColumn(22), platform::ScreenColumn(70), platform::ScreenRow(15), 32767,
            10, "Tavisham");
}

void FadeBody() {
  SavePalette();
  for (;;) {
    FadeOut();
    FadeIn();
  }
}

void RetraceBody() {
  for (;;) WaitRetrace();
}

void KeyBody() {
  WaitForKey();
}

const std::map<std::string, platform_test::ChildBody>& Bodies() {
  static const std::map<std::string, platform_test::ChildBody> bodies = {
      {"slide", SlideBody}, {"fade", FadeBody}, {"retrace", RetraceBody}, {"key", KeyBody}};
  return bodies;
}

// Runs before the tests when the process was started as one of the children.
const bool kChild = [] {
  platform_test::ChildBody body = platform_test::BodyOfThisChild(Bodies());
  if (!body) return false;
  platform::InstallSignalHandlers();
  StartConsole();
  body();
  platform::EndProcess(kEndedBodyCode);
}();

enum class HowItGoes {
  kSighup,     // the controlling terminal's SIGHUP, the terminal still there
  kClosed,     // a terminal that is not the controlling one closes: no signal
  kClosedTty,  // the controlling terminal closes: SIGHUP and a dead terminal
};

// Until the display has taken the terminal over and the body has begun.
bool WaitDrawn(platform_test::PtyChild& child) {
  if (!child.WaitForRaw("\x1b[?25")) return false;
  child.PumpFor(200);
  return true;
}

struct HangupCase {
  const char* body;
  HowItGoes how;
};

void PrintTo(const HangupCase& c, std::ostream* os) {
  *os << c.body << " wait";
}

class HangupAtEveryWait : public ::testing::TestWithParam<HangupCase> {};

TEST_P(HangupAtEveryWait, EndsTheShowWith129) {
  const HangupCase& c = GetParam();
  platform_test::PtyChild child({.body = c.body, .controlling = c.how != HowItGoes::kClosed});
  ASSERT_TRUE(WaitDrawn(child)) << c.body;
  if (c.how == HowItGoes::kSighup) {
    kill(child.Pid(), SIGHUP);
  } else {
    child.CloseTerminal();
  }
  EXPECT_EQ(child.WaitExit(10000), kHangupExitCode) << c.body;
}

std::string CaseName(const ::testing::TestParamInfo<HangupCase>& info) {
  std::string body = info.param.body;
  body[0] = static_cast<char>(toupper(body[0]));
  switch (info.param.how) {
    case HowItGoes::kSighup:
      return body + "Sighup";
    case HowItGoes::kClosed:
      return body + "TerminalClosed";
    case HowItGoes::kClosedTty:
      return body + "ControllingTerminalClosed";
  }
  return body;
}

INSTANTIATE_TEST_SUITE_P(Waits, HangupAtEveryWait,
                         ::testing::Values(HangupCase{"slide", HowItGoes::kSighup},
                                           HangupCase{"slide", HowItGoes::kClosed},
                                           HangupCase{"slide", HowItGoes::kClosedTty},
                                           HangupCase{"fade", HowItGoes::kSighup},
                                           HangupCase{"fade", HowItGoes::kClosed},
                                           HangupCase{"retrace", HowItGoes::kSighup},
                                           HangupCase{"retrace", HowItGoes::kClosed},
                                           HangupCase{"key", HowItGoes::kSighup},
                                           HangupCase{"key", HowItGoes::kClosed}),
                         CaseName);

}  // namespace
}  // namespace bbsad
