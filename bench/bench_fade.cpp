// How long a fade takes (64 frames at 70 Hz), and how long the whole
// advertisement runs without its key wait, each next to its nominal length.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "bbsad/palette.h"
#include "platform/screen/vga_dac.h"
#include "support/vterm_view.h"

namespace {

using Ms = std::chrono::duration<double, std::milli>;
constexpr double kFrameMs = 1000.0 / platform::kFramesPerSecond;
// Pauses of the show: particulars 10 ms a column, slogans 30 ms a row, separators 20 ms.
constexpr double kPausesMs =
    10.0 * (48 + 44 + 43 + 40 + 37 + 15 + 30) + 30.0 * (4 + 3 + 2) + 20.0 * 6;
// Four fades and the two retrace waits before blacking the palette.
constexpr double kShowFrames = 4 * 64 + 2;

double Deviation(double measured, double nominal) {
  return 100.0 * (measured - nominal) / nominal;
}

void BenchFades() {
  constexpr int kRuns = 6;
  std::vector<double> runs;
  bbsad::SavePalette();
  for (int i = 0; i < kRuns; ++i) {
    bbsad::WaitRetrace();  // start on a frame, as a fade's first step would after a draw
    auto start = std::chrono::steady_clock::now();
    if (i % 2 == 0) {
      bbsad::FadeOut();
    } else {
      bbsad::FadeIn();
    }
    runs.push_back(Ms(std::chrono::steady_clock::now() - start).count());
  }
  std::sort(runs.begin(), runs.end());
  double nominal = 64 * kFrameMs;
  std::printf(
      "fade (64 steps, %d runs): median %.1f ms, min %.1f, max %.1f; nominal %.1f ms (%+.2f%%)\n",
      kRuns, runs[kRuns / 2], runs.front(), runs.back(), nominal,
      Deviation(runs[kRuns / 2], nominal));
}

// Runs the real program on a pty with a terminal emulator that answers it, the
// key already typed, and times it from start to exit.
double RunShowOnce() {
  int master = -1;
  winsize size{25, 80, 0, 0};
  pid_t pid = forkpty(&master, nullptr, nullptr, &size);
  if (pid < 0) return -1;
  if (pid == 0) {
    setenv("TERM", "xterm-256color", 1);
    unsetenv("NO_COLOR");
    execl(BBSAD_BIN, BBSAD_BIN, static_cast<char*>(nullptr));
    _exit(127);
  }
  auto start = std::chrono::steady_clock::now();
  platform_test::VtermView vt;
  bool keySent = false;
  char buffer[65536];
  for (;;) {
    pollfd p{master, POLLIN, 0};
    if (poll(&p, 1, 20000) <= 0) break;
    ssize_t n = read(master, buffer, sizeof buffer);
    if (n <= 0) break;
    vt.Feed(std::string(buffer, static_cast<size_t>(n)));
    std::string reply = vt.TakeReplies();
    if (!reply.empty() && write(master, reply.data(), reply.size()) < 0) break;
    if (!keySent) keySent = write(master, " ", 1) == 1;  // typed ahead of the wait
  }
  int status = 0;
  waitpid(pid, &status, 0);
  double ms = Ms(std::chrono::steady_clock::now() - start).count();
  close(master);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? ms : -1;
}

void BenchShow() {
  constexpr int kRuns = 3;
  std::vector<double> runs;
  for (int i = 0; i < kRuns; ++i) {
    double ms = RunShowOnce();
    if (ms < 0) {
      std::printf("whole show: the program did not end normally\n");
      return;
    }
    runs.push_back(ms);
  }
  std::sort(runs.begin(), runs.end());
  double nominal = kPausesMs + kShowFrames * kFrameMs;
  std::printf(
      "whole show without the key wait (%d runs, on a pty): median %.0f ms, min %.0f, "
      "max %.0f; nominal %.0f ms = %.0f ms pauses + %.0f frames (%+.2f%%)\n",
      kRuns, runs[kRuns / 2], runs.front(), runs.back(), nominal, kPausesMs, kShowFrames,
      Deviation(runs[kRuns / 2], nominal));
}

}  // namespace

int main() {
  signal(SIGPIPE, SIG_IGN);
  BenchFades();
  BenchShow();
  return 0;
}
