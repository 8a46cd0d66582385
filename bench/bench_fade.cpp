// How long a fade takes (64 frames at 70 Hz), and how long the whole
// advertisement runs without its key wait, each next to its nominal length; and,
// where the fades are painted in 24-bit colour, how late the last frame of each
// fade reaches a terminal that reads 125 KB/s.
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include "bbsad/palette.h"
#include "bench/bbsad_on_pty.h"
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

constexpr double kLateGoalMs = 20;
constexpr double kSlowBytesPerSecond = 125000;

// A cell whose colour changes on a fade's last step, and what it shows then.
struct FadeEnd {
  const char* name;
  int column, row;
  char32_t text;
  int index;     // the colour as an index, where the display is back at the palette
  uint32_t rgb;  // or painted in 24-bit colour
};

// The colon of the first label goes to light cyan and then to black; the
// banner's name comes up yellow.
constexpr FadeEnd kFadeEnds[] = {{"picture fades in", 20, 15, ':', 11, 0x55FFFF},
                                 {"picture fades out", 20, 15, ':', -2, 0x000000},
                                 {"banner fades in", 29, 2, 'V', 14, 0xFFFF55}};
constexpr int kFades = sizeof kFadeEnds / sizeof kFadeEnds[0];

struct Arrivals {
  bool ok = false;
  double ms = -1;          // the whole show
  double at[kFades] = {};  // when each fade's last frame showed
};

bool Shows(const platform_test::VtermView& vt, const FadeEnd& end) {
  if (vt.CharAt(end.column, end.row) != end.text) return false;
  int fg = vt.Fg(end.column, end.row);
  if (end.index >= 0 && fg == end.index) return true;
  return fg == -1 && vt.FgRgb(end.column, end.row) == end.rgb;
}

// The real program's whole show in 24-bit colour, the fades' ends watched.
Arrivals WatchShow(double bytesPerSecond) {
  Arrivals a;
  int next = 0;
  bool coloured = false;  // the picture has shown a colour: its fade-in is under way
  auto watch = [&](const platform_test::VtermView& vt, double now) {
    if (next >= kFades) return;
    const FadeEnd& end = kFadeEnds[next];
    if (next == 0 && !coloured) {
      coloured = vt.CharAt(end.column, end.row) == end.text && vt.Fg(end.column, end.row) == -1 &&
                 vt.FgRgb(end.column, end.row) != 0;
      return;
    }
    if (Shows(vt, end)) a.at[next++] = now;
  };
  bench::ShowRun run =
      bench::RunShow({.term = "xterm-256color", .bytesPerSecond = bytesPerSecond, .watch = watch});
  a.ok = run.ok && next == kFades;
  a.ms = run.ms;
  return a;
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// Late against the same show read at full speed, where each frame shows as it is made.
void BenchShow() {
  constexpr int kRuns = 3;
  std::vector<double> fastShow, slowShow, late[kFades];
  for (int i = 0; i < kRuns; ++i) {
    Arrivals fast = WatchShow(0);
    Arrivals slow = WatchShow(kSlowBytesPerSecond);
    if (!fast.ok || !slow.ok) {
      std::printf(
          "whole show: the program did not end normally or a fade's end was not seen (%d %d)\n",
          fast.ok, slow.ok);
      return;
    }
    fastShow.push_back(fast.ms);
    slowShow.push_back(slow.ms);
    for (int f = 0; f < kFades; ++f) late[f].push_back(slow.at[f] - fast.at[f]);
  }
  double nominal = kPausesMs + kShowFrames * kFrameMs;
  auto show = [&](const char* how, const std::vector<double>& runs) {
    std::vector<double> sorted = runs;
    std::sort(sorted.begin(), sorted.end());
    std::printf(
        "whole show without the key wait, 24-bit colour, %s (%d runs, on a pty): median %.0f ms, "
        "min %.0f, max %.0f; nominal %.0f ms = %.0f ms pauses + %.0f frames (%+.2f%%)\n",
        how, kRuns, sorted[kRuns / 2], sorted.front(), sorted.back(), nominal, kPausesMs,
        kShowFrames, Deviation(sorted[kRuns / 2], nominal));
  };
  show("terminal reading at full speed", fastShow);
  show("terminal reading 125 KB/s", slowShow);
  for (int f = 0; f < kFades; ++f) {
    std::vector<double> sorted = late[f];
    std::sort(sorted.begin(), sorted.end());
    double worst = sorted.back();
    std::printf(
        "last frame late at 125 KB/s, %s: median %.1f ms, worst %.1f (goal <= %.0f ms: %s)\n",
        kFadeEnds[f].name, Median(late[f]), worst, kLateGoalMs,
        worst <= kLateGoalMs ? "met" : "NOT met");
  }
}

}  // namespace

int main() {
  signal(SIGPIPE, SIG_IGN);
  BenchFades();
  BenchShow();
  return 0;
}
