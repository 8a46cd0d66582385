// What the advertisement costs its terminal: the bytes of the whole show in each
// way of showing a palette, and how long its first fade-in lasts for a person
// when the terminal reads no faster than 125 KB/s (and 32 KB/s).
#include <signal.h>

#include <cstdio>

#include "bench/bbsad_on_pty.h"
#include "platform/screen/vga_dac.h"
#include "support/vterm_view.h"

namespace {

constexpr double kFrameMs = 1000.0 / platform::kFramesPerSecond;
// The colon of the first label (column 20, row 15), light cyan at the end of the fade.
constexpr int kColumn = 20;
constexpr int kRow = 15;
constexpr uint32_t kLightCyan = 0x55FFFF;  // PC colour 11

struct Mode {
  const char* name;
  const char* term;
  bool answer_palette;
};

struct Result {
  bool ok = false;
  size_t bytes = 0;
  double fade_start_ms = -1;  // the colon first shows a colour
  double fade_end_ms = -1;    // and first shows its final colour
};

// The whole show read at most `bytesPerSecond` (0: as fast as it comes), the
// colon's colour watched.
Result RunShow(const Mode& mode, double bytesPerSecond) {
  Result result;
  auto watch = [&result](const platform_test::VtermView& vt, double now) {
    // In palette modes the cell keeps its index; 24-bit colours tell the fade,
    // and back at the standard palette the display returns to indexed colours.
    if (vt.CharAt(kColumn, kRow) != ':' || result.fade_end_ms >= 0) return;
    bool coloured = vt.Fg(kColumn, kRow) == -1 && vt.FgRgb(kColumn, kRow) != 0;
    if (coloured && result.fade_start_ms < 0) result.fade_start_ms = now;
    bool final = vt.Fg(kColumn, kRow) == 11 || vt.FgRgb(kColumn, kRow) == kLightCyan;
    if (result.fade_start_ms >= 0 && final) result.fade_end_ms = now;
  };
  bench::ShowRun run = bench::RunShow({.term = mode.term,
                                       .answer_palette = mode.answer_palette,
                                       .bytes_per_second = bytesPerSecond,
                                       .watch = watch});
  result.ok = run.ok;
  result.bytes = run.bytes;
  return result;
}

}  // namespace

int main() {
  signal(SIGPIPE, SIG_IGN);
  const Mode modes[] = {{"OSC 4 palette", "xterm-256color", true},
                        {"Linux console palette", "linux", false},
                        {"24-bit colour", "xterm-256color", false}};
  for (const Mode& mode : modes) {
    Result r = RunShow(mode, 0);
    if (!r.ok) {
      std::printf("show bytes, %s: the program did not end normally\n", mode.name);
      continue;
    }
    std::printf("show bytes, %s: %zu (%.1f KB)\n", mode.name, r.bytes, r.bytes / 1000.0);
  }
  // The colon climbs from its first level to its last in 62 frames.
  double nominal = 62 * kFrameMs;
  Result fast = RunShow(modes[2], 0);
  Result slow = RunShow(modes[2], 125000);
  Result slower = RunShow(modes[2], 32000);  // where steps must be left out
  auto report = [nominal](const char* how, const Result& r) {
    if (!r.ok || r.fade_start_ms < 0 || r.fade_end_ms < 0) {
      std::printf("first fade-in, 24-bit colour, %s: not seen\n", how);
      return;
    }
    double length = r.fade_end_ms - r.fade_start_ms;
    std::printf(
        "first fade-in, 24-bit colour, %s: %.0f ms as the terminal shows it (nominal %.0f ms, "
        "%+.1f%%), ends %.0f ms after start\n",
        how, length, nominal, 100.0 * (length - nominal) / nominal, r.fade_end_ms);
  };
  report("terminal reading at full speed", fast);
  report("terminal reading 125 KB/s", slow);
  report("terminal reading 32 KB/s", slower);
  return 0;
}
