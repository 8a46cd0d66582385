#pragma once
// bbsad run on a pty whose terminal emulator answers it, with the key typed ahead
// of its wait, for the benchmarks that count or time the whole show.
#include <poll.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <functional>
#include <string>

#include "support/pty_program.h"
#include "support/vterm_view.h"

namespace bench {

using ShowClock = std::chrono::steady_clock;
using Ms = std::chrono::duration<double, std::milli>;

struct ShowRun {
  bool ok = false;  // ended with code 0
  size_t bytes = 0;
  double ms = -1;  // from the start to the end
};

struct ShowTerminal {
  const char* term;
  bool answer_palette = false;  // colour queries answered as xterm does
  double bytes_per_second = 0;  // how fast the terminal reads (0: as fast as it comes)
  // Sees the screen after every read, with the milliseconds since the start.
  std::function<void(const platform_test::VtermView&, double)> watch;
};

// How much of `bytes` ends on a whole UTF-8 sequence.
inline size_t CompleteUtf8(const std::string& bytes) {
  size_t n = bytes.size();
  for (size_t back = 1; back <= 3 && back <= n; ++back) {
    auto c = static_cast<unsigned char>(bytes[n - back]);
    if ((c & 0xC0) == 0x80) continue;  // a continuation byte: look further back
    size_t length = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
    return length > back ? n - back : n;
  }
  return n;
}

// How much a reader at a given rate takes at once after a pause.
constexpr double kBurstMs = 4;

inline ShowRun RunShow(const ShowTerminal& terminal) {
  ShowRun run;
  // Started by the test kit's runner; read here at the terminal's own speed.
  platform_test::PtyProgram show(
      {.path = BBSAD_BIN, .env = {{"TERM", terminal.term}, {"NO_COLOR", ""}}});
  const int master = show.OperatorFd();
  platform_test::VtermView vt;
  vt.AnswerPaletteQueries(terminal.answer_palette);
  auto start = ShowClock::now();
  auto refilled = start;
  double credit = 0;  // bytes the reader may take now; a link saves up no more than a burst
  bool keySent = false;
  std::string pending;  // the start of a glyph whose end has not come yet
  char buffer[65536];
  for (;;) {
    size_t want = sizeof buffer;
    if (terminal.bytes_per_second > 0) {
      auto now = ShowClock::now();
      credit += Ms(now - refilled).count() / 1000.0 * terminal.bytes_per_second;
      credit = std::min(credit, terminal.bytes_per_second * kBurstMs / 1000.0);
      refilled = now;
      if (credit < 1) {
        usleep(1000);
        continue;
      }
      if (credit < static_cast<double>(want)) want = static_cast<size_t>(credit);
    }
    pollfd p{master, POLLIN, 0};
    if (poll(&p, 1, 20000) <= 0) break;
    ssize_t n = read(master, buffer, want);
    if (n <= 0) break;
    run.bytes += static_cast<size_t>(n);
    credit -= static_cast<double>(n);
    pending.append(buffer, static_cast<size_t>(n));
    // The emulator takes a glyph split between two reads for two bad ones.
    size_t whole = CompleteUtf8(pending);
    vt.Feed(pending.substr(0, whole));
    pending.erase(0, whole);
    std::string reply = vt.TakeReplies();
    if (!reply.empty() && write(master, reply.data(), reply.size()) < 0) break;
    if (!keySent) keySent = write(master, " ", 1) == 1;  // typed ahead of the wait
    if (terminal.watch) terminal.watch(vt, Ms(ShowClock::now() - start).count());
  }
  int code = show.WaitExit(20000);
  run.ms = Ms(ShowClock::now() - start).count();
  run.ok = code == 0;
  return run;
}

}  // namespace bench
