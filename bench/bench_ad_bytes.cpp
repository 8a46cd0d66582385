// What the advertisement costs its terminal: the bytes of the whole show in each
// way of showing a palette, and how long its first fade-in lasts for a person
// when the terminal reads no faster than 125 KB/s (and 32 KB/s).
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "platform/screen/vga_dac.h"
#include "support/vterm_view.h"

namespace {

using Clock = std::chrono::steady_clock;
using Ms = std::chrono::duration<double, std::milli>;

constexpr double kFrameMs = 1000.0 / platform::kFramesPerSecond;
// The colon of the first label (column 20, row 15), light cyan at the end of the fade.
constexpr int kColumn = 20;
constexpr int kRow = 15;
constexpr uint32_t kLightCyan = 0x55FFFF;  // PC colour 11

struct Mode {
  const char* name;
  const char* term;
  bool answerPalette;
};

struct Result {
  bool ok = false;
  size_t bytes = 0;
  double fadeStartMs = -1;  // the colon first shows a colour
  double fadeEndMs = -1;    // and first shows its final colour
};

// Runs bbsad on a pty with the key typed ahead; reads at most `bytesPerSecond`
// (0: as fast as it comes) and watches the colon's colour.
Result RunShow(const Mode& mode, double bytesPerSecond) {
  Result result;
  int master = -1;
  winsize size{25, 80, 0, 0};
  pid_t pid = forkpty(&master, nullptr, nullptr, &size);
  if (pid < 0) return result;
  if (pid == 0) {
    setenv("TERM", mode.term, 1);
    unsetenv("NO_COLOR");
    execl(BBSAD_BIN, BBSAD_BIN, static_cast<char*>(nullptr));
    _exit(127);
  }
  platform_test::VtermView vt;
  vt.AnswerPaletteQueries(mode.answerPalette);
  auto start = Clock::now();
  bool keySent = false;
  char buffer[65536];
  for (;;) {
    size_t want = sizeof buffer;
    if (bytesPerSecond > 0) {
      double allowed = Ms(Clock::now() - start).count() / 1000.0 * bytesPerSecond;
      double left = allowed - static_cast<double>(result.bytes);
      if (left < 1) {
        usleep(1000);
        continue;
      }
      if (left < static_cast<double>(want)) want = static_cast<size_t>(left);
    }
    pollfd p{master, POLLIN, 0};
    if (poll(&p, 1, 20000) <= 0) break;
    ssize_t n = read(master, buffer, want);
    if (n <= 0) break;
    result.bytes += static_cast<size_t>(n);
    vt.Feed(std::string(buffer, static_cast<size_t>(n)));
    std::string reply = vt.TakeReplies();
    if (!reply.empty() && write(master, reply.data(), reply.size()) < 0) break;
    if (!keySent) keySent = write(master, " ", 1) == 1;  // typed ahead of the wait
    // In palette modes the cell keeps its index; 24-bit colours tell the fade,
    // and back at the standard palette the display returns to indexed colours.
    if (vt.CharAt(kColumn, kRow) != ':' || result.fadeEndMs >= 0) continue;
    double now = Ms(Clock::now() - start).count();
    bool coloured = vt.Fg(kColumn, kRow) == -1 && vt.FgRgb(kColumn, kRow) != 0;
    if (coloured && result.fadeStartMs < 0) result.fadeStartMs = now;
    bool final = vt.Fg(kColumn, kRow) == 11 || vt.FgRgb(kColumn, kRow) == kLightCyan;
    if (result.fadeStartMs >= 0 && final) result.fadeEndMs = now;
  }
  int status = 0;
  waitpid(pid, &status, 0);
  close(master);
  result.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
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
    if (!r.ok || r.fadeStartMs < 0 || r.fadeEndMs < 0) {
      std::printf("first fade-in, 24-bit colour, %s: not seen\n", how);
      return;
    }
    double length = r.fadeEndMs - r.fadeStartMs;
    std::printf(
        "first fade-in, 24-bit colour, %s: %.0f ms as the terminal shows it (nominal %.0f ms, "
        "%+.1f%%), ends %.0f ms after start\n",
        how, length, nominal, 100.0 * (length - nominal) / nominal, r.fadeEndMs);
  };
  report("terminal reading at full speed", fast);
  report("terminal reading 125 KB/s", slow);
  report("terminal reading 32 KB/s", slower);
  return 0;
}
