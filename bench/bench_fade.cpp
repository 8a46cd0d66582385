// How long a fade takes (64 frames at 70 Hz), and how long the whole
// advertisement runs without its key wait, each next to its nominal length; and,
// where the fades are painted in 24-bit colour, how late the last frame of each
// fade reaches a terminal that reads 125 KB/s.
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cmath>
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
// A frame read at full speed is all there this soon after it begins.
constexpr double kFrameTailMs = 5;
constexpr double kScanEveryMs = 100;

// A cell whose colour changes on a fade's last step, and what it shows then.
struct FadeEnd {
  const char* name;
  int column, row;
  char32_t text;
  int index;     // the colour as an index, where the display is back at the palette
  uint32_t rgb;  // or painted in 24-bit colour
  int bright;    // its index at the standard palette
};

// The colon of the first label goes to light cyan and then to black; the
// banner's name comes up yellow.
constexpr FadeEnd kFadeEnds[] = {{"picture fades in", 20, 15, ':', 11, 0x55FFFF, 11},
                                 {"picture fades out", 20, 15, ':', -2, 0x000000, 11},
                                 {"banner fades in", 29, 2, 'V', 14, 0xFFFF55, 14}};
constexpr int kFades = sizeof kFadeEnds / sizeof kFadeEnds[0];

// A cell of the screen and what it shows once its fade has ended.
struct Cell {
  int column = 0, row = 0;
  uint32_t text = 0;
  int index = -1;    // as an index, where the display is back at the palette ...
  uint32_t rgb = 0;  // ... or in 24-bit colour
};

// PC colours 9-15 at the standard palette, which is where a fade-in ends.
constexpr uint32_t kBrightRgb[7] = {0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555,
                                    0xFF55FF, 0xFFFF55, 0xFFFFFF};

bool Shows(const platform_test::VtermView& vt, const Cell& c) {
  if (vt.CharAt(c.column, c.row) != c.text) return false;
  int fg = vt.Fg(c.column, c.row);
  if (c.index >= 0 && fg == c.index) return true;
  return fg == -1 && vt.FgRgb(c.column, c.row) == c.rgb;
}

bool Shows(const platform_test::VtermView& vt, const FadeEnd& end) {
  return Shows(vt, Cell{end.column, end.row, end.text, end.index, end.rgb});
}

// Every bright colour has a component at the top level, so every bright cell
// changes on a fade's last step: the first and the last of them in the order
// the display sends cells are where that frame begins and ends.
struct FrameEnds {
  Cell first, last;
};

FrameEnds BrightCells(const platform_test::VtermView& vt, bool toBlack) {
  FrameEnds ends;
  bool found = false;
  for (int row = 1; row <= 25; ++row) {
    for (int column = 1; column <= 80; ++column) {
      int fg = vt.Fg(column, row);
      uint32_t text = vt.CharAt(column, row);
      if (fg < 9 || fg > 15 || text == ' ' || text == 0) continue;
      Cell c{column, row, text, toBlack ? 0 : fg, toBlack ? 0u : kBrightRgb[fg - 9]};
      if (!found) ends.first = c;
      ends.last = c;
      found = true;
    }
  }
  return ends;
}

struct Arrivals {
  bool ok = false;
  double ms = -1;              // the whole show
  double at[kFades] = {};      // when each fade's end showed
  FrameEnds frame[kFades];     // where its last frame begins and ends (seen at full speed)
  double starts[kFades] = {};  // when the first frame of each fade began to show
  double begins[kFades] = {};  // and the last; both in a run that watches known cells
  double ends[kFades] = {};
};

bool Black(const platform_test::VtermView& vt, const Cell& c) {
  int fg = vt.Fg(c.column, c.row);
  return fg == 0 || (fg == -1 && vt.FgRgb(c.column, c.row) == 0);
}

// The cell has left what it showed before the fade: black before a fade-in, the
// palette's own colour (an index) before a fade-out.
bool Started(const platform_test::VtermView& vt, const Cell& c, bool toBlack) {
  if (vt.CharAt(c.column, c.row) != c.text) return false;
  return toBlack ? vt.Fg(c.column, c.row) == -1 : !Black(vt, c);
}

// The real program's whole show in 24-bit colour, the fades' ends watched.
// Without `known` it finds the cells of each fade's last frame (read it at full
// speed); with it, it watches those cells.
Arrivals WatchShow(double bytesPerSecond, const Arrivals* known) {
  Arrivals a;
  int next = 0;
  bool coloured = false;  // the picture has shown a colour: its fade-in is under way
  bool started = false;   // fade `next` has begun to show
  bool begun = false;     // the first cell of the last frame of fade `next` showed
  double first = -1;      // when the first bytes came: the runs are aligned there
  int rescan = -1;        // the fade-in whose last frame may still be coming in
  double scanned = -kScanEveryMs;
  auto watch = [&](const platform_test::VtermView& vt, double now) {
    if (first < 0) first = now;
    now -= first;
    if (rescan >= 0 && now - a.at[rescan] <= kFrameTailMs) a.frame[rescan] = BrightCells(vt, false);
    if (next >= kFades) return;
    const FadeEnd& end = kFadeEnds[next];
    if (known) {
      const FrameEnds& f = known->frame[next];
      if (!started && Started(vt, f.first, end.index < 0)) {
        started = true;
        a.starts[next] = now;
      }
      if (started && !begun && Shows(vt, f.first)) {
        begun = true;
        a.begins[next] = now;
      }
      if (begun && Shows(vt, f.last)) {
        a.ends[next] = now;
        a.at[next++] = now;
        begun = started = false;
      }
      return;
    }
    if (next == 0 && !coloured) {
      coloured = vt.CharAt(end.column, end.row) == end.text && vt.Fg(end.column, end.row) == -1 &&
                 vt.FgRgb(end.column, end.row) != 0;
      return;
    }
    bool toBlack = end.index < 0;
    // Before a fade-out the screen is at its brightest: its bright cells are those
    // the fade's last step puts out.
    // A scan is slow: taken often, it would make this reader late.
    if (toBlack && vt.Fg(end.column, end.row) == end.bright && now - scanned >= kScanEveryMs) {
      a.frame[next] = BrightCells(vt, true);
      scanned = now;
    }
    if (!Shows(vt, end)) return;
    if (!toBlack) {
      a.frame[next] = BrightCells(vt, false);
      rescan = next;
    }
    a.at[next++] = now;
  };
  bench::ShowRun run = bench::RunShow(
      {.term = "xterm-256color", .bytes_per_second = bytesPerSecond, .watch = watch});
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
  std::vector<double> fastShow, slowShow, begins[kFades], ends[kFades], apart;
  std::vector<double> fromStart[kFades], apartFromStart;
  Arrivals cells = WatchShow(0, nullptr);
  if (!cells.ok) {
    std::printf("whole show: the program did not end normally or a fade's end was not seen\n");
    return;
  }
  // Each fade timed from its own first frame, which no backlog delays: the
  // runs' pauses differ by a few milliseconds, and that adds up over a show.
  auto lasting = [](const Arrivals& a, int f, const double* at) { return at[f] - a.starts[f]; };
  for (int i = 0; i < kRuns; ++i) {
    Arrivals fast = WatchShow(0, &cells);
    Arrivals again = fast.ok ? WatchShow(0, &cells) : Arrivals{};
    Arrivals slow = fast.ok ? WatchShow(kSlowBytesPerSecond, &cells) : Arrivals{};
    if (!fast.ok || !again.ok || !slow.ok) {
      std::printf(
          "whole show: the program did not end normally or a fade's end was not seen (%d %d %d)\n",
          fast.ok, again.ok, slow.ok);
      return;
    }
    fastShow.push_back(fast.ms);
    slowShow.push_back(slow.ms);
    for (int f = 0; f < kFades; ++f) {
      double reference = lasting(fast, f, fast.begins);
      apart.push_back(std::abs(lasting(again, f, again.begins) - reference));
      begins[f].push_back(lasting(slow, f, slow.begins) - reference);
      ends[f].push_back(lasting(slow, f, slow.ends) - reference);
      // The same from the show's first bytes: no late first frame hides here, but
      // the pauses' jitter does.
      apartFromStart.push_back(std::abs(again.begins[f] - fast.begins[f]));
      fromStart[f].push_back(slow.begins[f] - fast.begins[f]);
    }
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
  std::sort(apart.begin(), apart.end());
  std::printf(
      "a fade's last frame in two runs at full speed, timed from the fade's first: %.1f ms apart "
      "(median; most %.1f), so lateness below is good to about that\n",
      Median(apart), apart.back());
  std::sort(apartFromStart.begin(), apartFromStart.end());
  std::printf("the same timed from the show's first bytes: %.1f ms apart (median; most %.1f)\n",
              Median(apartFromStart), apartFromStart.back());
  show("terminal reading 125 KB/s", slowShow);
  for (int f = 0; f < kFades; ++f) {
    std::vector<double> sorted = begins[f];
    std::sort(sorted.begin(), sorted.end());
    double worst = sorted.back();
    std::printf(
        "last frame at 125 KB/s, %s: reaches the terminal %.1f ms late (median; worst %.1f; "
        "goal <= %.0f ms: %s), all of it there %.1f ms late; from the show's first bytes %.1f ms "
        "late\n",
        kFadeEnds[f].name, Median(begins[f]), worst, kLateGoalMs,
        worst <= kLateGoalMs ? "met" : "NOT met", Median(ends[f]), Median(fromStart[f]));
  }
}

}  // namespace

int main() {
  signal(SIGPIPE, SIG_IGN);
  BenchFades();
  BenchShow();
  return 0;
}
