// How long a fade takes (64 frames at 70 Hz), and how long the whole
// advertisement runs without its key wait, each next to its nominal length.
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include "bbsad/palette.h"
#include "bench/bbsad_on_pty.h"
#include "platform/screen/vga_dac.h"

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

// The real program's whole show, timed from start to exit.
double RunShowOnce() {
  bench::ShowRun run = bench::RunShow({.term = "xterm-256color"});
  return run.ok ? run.ms : -1;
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
