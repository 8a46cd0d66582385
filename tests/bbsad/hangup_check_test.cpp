// A hang-up ends the show at whatever wait it is in: each case runs a wait that
// would last for hours in a fresh process on a pty, then takes the terminal away
// and expects the end by SIGHUP's code, 129.
#include "bbsad/hangup_check.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdlib>
#include <map>
#include <string>

#include "bbsad/ad_sequence.h"
#include "bbsad/palette.h"
#include "platform/process/process_exit.h"
#include "support/vterm_view.h"

namespace bbsad {
namespace {

constexpr const char* kBodyVariable = "HANGUP_TEST_BODY";
constexpr int kEndedBodyCode = 98;  // the wait ended by itself: a fault

void SlideBody() {
  SlideLeft(22, 70, 15, 32767, 10, "Tavisham");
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

const std::map<std::string, void (*)()>& Bodies() {
  static const std::map<std::string, void (*)()> bodies = {
      {"slide", SlideBody}, {"fade", FadeBody}, {"retrace", RetraceBody}, {"key", KeyBody}};
  return bodies;
}

// Runs before the tests when the process was started as one of the children.
const bool kChild = [] {
  const char* name = getenv(kBodyVariable);
  if (!name) return false;
  auto it = Bodies().find(name);
  if (it == Bodies().end()) _exit(99);
  platform::InstallSignalHandlers();
  StartConsole();
  it->second();
  platform::EndProcess(kEndedBodyCode);
}();

int64_t NowMs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

enum class HowItGoes {
  kSighup,     // the controlling terminal's SIGHUP, the terminal still there
  kClosed,     // a terminal that is not the controlling one closes: no signal
  kClosedTty,  // the controlling terminal closes: SIGHUP and a dead terminal
};

class ShowChild {
 public:
  ShowChild(const std::string& body, bool controlling) {
    winsize ws{25, 80, 0, 0};
    int slave = -1;
    if (openpty(&master_, &slave, nullptr, nullptr, &ws) != 0) throw std::runtime_error("openpty");
    pid_ = fork();
    if (pid_ == 0) {
      setsid();
      if (controlling) ioctl(slave, TIOCSCTTY, 0);
      dup2(slave, 0);
      dup2(slave, 1);
      dup2(slave, 2);
      for (int fd = 3; fd < 256; ++fd) close(fd);
      setenv(kBodyVariable, body.c_str(), 1);
      setenv("TERM", "xterm", 1);
      unsetenv("NO_COLOR");
      execl("/proc/self/exe", "show_child", static_cast<char*>(nullptr));
      _exit(127);
    }
    close(slave);
    fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
  }
  ~ShowChild() {
    if (!exited_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    CloseTerminal();
  }

  // Until the display has taken the terminal over and the body has begun.
  bool WaitDrawn(int timeoutMs = 5000) {
    int64_t end = NowMs() + timeoutMs;
    while (raw_.find("\x1b[?25") == std::string::npos) {
      if (NowMs() > end) return false;
      Pump(20);
    }
    for (int64_t settle = NowMs() + 200; NowMs() < settle;) Pump(20);
    return true;
  }
  void CloseTerminal() {
    if (master_ >= 0) close(master_);
    master_ = -1;
  }
  pid_t Pid() const { return pid_; }
  // The exit code, 128 + the signal when killed by one, -1 when still running.
  int WaitExit(int timeoutMs = 10000) {
    int64_t end = NowMs() + timeoutMs;
    int status = 0;
    while (waitpid(pid_, &status, WNOHANG) == 0) {
      if (NowMs() > end) return -1;
      Pump(20);
    }
    exited_ = true;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }

 private:
  void Pump(int ms) {
    if (master_ < 0) {
      usleep(static_cast<useconds_t>(ms) * 1000);
      return;
    }
    pollfd p{master_, POLLIN, 0};
    if (poll(&p, 1, ms) <= 0) return;
    char buf[8192];
    ssize_t n = read(master_, buf, sizeof buf);
    if (n <= 0) return;
    std::string bytes(buf, static_cast<size_t>(n));
    raw_ += bytes;
    vt_.Feed(bytes);
    std::string replies = vt_.TakeReplies();  // the device attributes end the probe
    if (!replies.empty() && write(master_, replies.data(), replies.size()) < 0) {
      // The child has gone; WaitExit tells.
    }
  }

  int master_ = -1;
  pid_t pid_ = -1;
  bool exited_ = false;
  std::string raw_;
  platform_test::VtermView vt_;
};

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
  ShowChild child(c.body, c.how != HowItGoes::kClosed);
  ASSERT_TRUE(child.WaitDrawn()) << c.body;
  if (c.how == HowItGoes::kSighup) {
    kill(child.Pid(), SIGHUP);
  } else {
    child.CloseTerminal();
  }
  EXPECT_EQ(child.WaitExit(), kHangupExitCode) << c.body;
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
