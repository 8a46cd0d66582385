// The operator's display. Before StartDisplay every code the console writes is
// echoed as ordinary lines (line mode); afterwards the terminal is raw and
// mirrors the video memory, diffed against what it was last sent.
//
// Smaller terminals: row 25 (the status bar) shows on the terminal's last row,
// rows from there on down are dropped; on 80x24 that is row 24, the row the
// door keeps empty between its window and the bar. A blank row 25 gives way to
// a row 24 that holds something (the advertisement's last line).
//
// Data model: DisplayState, TheTerminal().display, changed only here (and
// rebuilt by the tests' reset). It goes one way: initialised (line echo) ->
// started (raw mode, palette method known) -> finished (last frame in the
// terminal's own colours, modes put back). `shown` and `pen` are what the
// terminal holds and where its cursor and rendition are; a resize (SIGWINCH
// raises a flag) or a frame that may not have arrived whole forgets both, so
// the next frame paints everything. Frames are rendered from the video memory
// in the event loop's step before every wait and on FlushDisplay; a show that
// drops frames keeps the part the terminal has not taken in `unsent`, paced by
// `pacer`. The palette fields hold what the terminal answered and what it was
// told, so that its own colours can be put back at the end. While the
// terminal's text is kept (`text_kept`), a frame is only its fading colours.
#include "platform/terminal/terminal_display.h"

#include <errno.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <utility>

#include "platform/process/clock.h"
#include "platform/process/event_loop.h"
#include "platform/process/process_exit.h"
#include "platform/process/retry.h"
#include "platform/process/signal_flags.h"
#include "platform/screen/frame_renderer.h"
#include "platform/screen/local_console.h"
#include "platform/screen/vga_dac.h"
#include "platform/terminal/bios.h"
#include "platform/terminal/colour_policy.h"
#include "platform/terminal/frame_pacing.h"
#include "platform/terminal/line_echo.h"
#include "platform/terminal/operator_terminal.h"
#include "platform/terminal/terminal_palette.h"
#include "platform/terminal/terminal_state.h"
#include "platform/terminal/terminal_text_fade.h"

namespace platform {
namespace {

// Long enough for a terminal over a slow link to answer DA1; terminals that
// answer end the wait at once.
constexpr int kProbeTimeoutMs = 300;

DisplayState& State() {
  return TheTerminal().display;
}

bool Headless() {
  return OperatorTerminalFd() < 0;
}

void OnResize(int) {
  Signals().resized = 1;
}

void RingBell() {
  if (!Headless()) WriteOperatorTerminal("\a");
}

void ReadSize() {
  DisplayState& s = State();
  winsize ws{};
  int fd = OperatorTerminalFd();
  if (fd >= 0 && ioctl(fd, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0) {
    s.rows = ws.ws_row;
    s.columns = ws.ws_col;
  } else {
    s.rows = kRows;
    s.columns = kColumns;
  }
}

// The pen after ESC [ m: no rendition, default colours.
void PenAfterReset(TerminalPen& pen) {
  pen.fg = pen.bg = -2;
  pen.blink = pen.bold = pen.underline = pen.reverse = 0;
}

// After ESC [ m and a move home: the pen is known, what the terminal shows is not.
void HomeAfterReset() {
  DisplayState& s = State();
  s.pen.ForgetAll();
  s.pen.row = TerminalRow(1);
  s.pen.column = TerminalColumn(1);
  PenAfterReset(s.pen);
  s.shown.reset();
}

TerminalTraits Traits() {
  return TraitsOf(VideoMode(), getenv("TERM"));
}

// The probe waits on the terminal in real time, whatever clock a test installed.
int64_t NowMs() {
  return SystemClock().MonotonicMs();
}

// Asks the terminal whether it takes OSC 4. Keys typed meanwhile are kept for
// the keyboard.
PaletteMethod ProbePalette() {
  DisplayState& s = State();
  int fd = OperatorTerminalFd();
  if (!WriteOperatorTerminal(PaletteProbe(s.keep_text))) return PaletteMethod::kNone;
  std::string got;
  int64_t deadline = NowMs() + kProbeTimeoutMs;
  for (int64_t left = kProbeTimeoutMs; left > 0; left = deadline - NowMs()) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, static_cast<int>(left)) <= 0) continue;
    char buf[256];
    ssize_t n = RetryOnEintr([&] { return read(fd, buf, sizeof buf); });
    if (n > 0) got.append(buf, static_cast<size_t>(n));
    if (n == 0 || (n < 0 && errno != EAGAIN)) break;
    if (ParsePaletteProbe(got, false).complete) break;
  }
  PaletteProbeReply reply = ParsePaletteProbe(got, true);
  KeepOperatorInput(reply.other);
  s.answered_palette = reply.entries;
  s.default_fg = reply.foreground;
  s.default_bg = reply.background;
  return reply.osc4 ? PaletteMethod::kOsc4 : PaletteMethod::kNone;
}

// The colour mode for this frame; palette sequences it needs go first into `out`.
FrameStyle ChooseStyle(std::string& out) {
  DisplayState& s = State();
  ColourInput input{Traits(), s.palette, TextColoursFromDac(CurrentDac()), s.closing};
  ColourChoice choice = ChooseColours(input, s.colour_memory);
  s.colour_memory = choice.memory;
  if (!choice.palette.empty()) {
    out += choice.palette;
    PenAfterReset(s.pen);
  }
  if (choice.repaint) s.shown.reset();
  FrameStyle style;
  style.rows = s.rows;
  style.columns = s.columns;
  style.cursor_shapes = choice.cursor_shapes;
  style.mode = choice.mode;
  style.colours = choice.colours;
  style.black_as_default = s.closing;
  return style;
}

// Terminal row below the last row that shows anything, 1 when none does.
int RowBelowDrawing(const ScreenCells& cells, int rows) {
  int last = 0;
  bool bar_shown = BarRowShown(cells, rows);
  for (ScreenRow row = kFirstRow; row <= kLastRow; ++row) {
    int terminal_row = TerminalRowOf(row, rows, bar_shown).value;
    if (terminal_row == 0) continue;
    for (ScreenColumn column = kFirstColumn; column <= kLastColumn; ++column) {
      if (!EmptyCell(cells.At(column, row))) {
        if (terminal_row > last) last = terminal_row;
        break;
      }
    }
  }
  return last + 1;
}

// Part of a frame may be missing: start over from a clean slate next time.
void StartOver() {
  DisplayState& s = State();
  s.pen.ForgetAll();
  s.shown.reset();
  s.unsent.clear();
  Signals().resized = 1;
}

// Sends what is left of earlier frames as far as the terminal takes it now;
// true when nothing is left.
bool CatchUp() {
  DisplayState& s = State();
  if (s.unsent.empty()) return true;
  size_t offered = s.unsent.size();
  bool kept = WriteOperatorTerminalNow(s.unsent);
  FrameBytesSent(s.pacer, NowMs(), offered - s.unsent.size(), !s.unsent.empty());
  if (!kept) StartOver();
  return s.unsent.empty();
}

// What a serial line still holds; a pty always says 0.
int DeviceQueue() {
  int queued = 0;
  if (ioctl(OperatorTerminalFd(), TIOCOUTQ, &queued) != 0) return 0;
  return queued;
}

// A frame of a show is left out while the terminal has not taken the one
// before it, so that the frame it gets next is the newest, not a backlog.
bool TerminalTakesFrame() {
  DisplayState& s = State();
  int room_ms = std::exchange(s.room_for_next_ms, -1);
  return CatchUp() && ReadyForFrame(s.pacer, NowMs(), DeviceQueue(), room_ms);
}

// The terminal's default colours as far down as the palette has come.
std::string FadeDefaultColours() {
  DisplayState& s = State();
  if (!s.default_fg && !s.default_bg) return "";
  int levels = FadeLevels(s.start_dac, CurrentDac());
  auto dimmed = [levels](const std::optional<Rgb>& c) -> std::optional<Rgb> {
    if (!c) return std::nullopt;
    return Dimmed(*c, levels);
  };
  std::string set = SetDefaultColours(dimmed(s.default_fg), dimmed(s.default_bg));
  if (set == s.defaults_sent) return "";
  s.defaults_sent = set;
  return set;
}

// While the terminal's text is kept, a frame is its colours and the cursor.
std::string KeptTextFrame() {
  DisplayState& s = State();
  std::string out = FadeDefaultColours();
  if (!out.empty()) {
    out += "\x1b[m";  // xterm shows new colours on further output
    PenAfterReset(s.pen);
  }
  if (!VideoMemory().CursorVisible() && s.pen.cursor_visible != 0) {
    out += "\x1b[?25l";
    s.pen.cursor_visible = 0;
  }
  return out;
}

// Scrolls what the terminal holds into its history; the pen is home after it.
std::string ScrollTerminalAway() {
  DisplayState& s = State();
  HomeAfterReset();
  return "\x1b[m\x1b[" + std::to_string(s.rows) + "H" + std::string(s.rows, '\n') + "\x1b[H";
}

// `whole`: the frame goes out complete, however slowly the terminal reads.
void Render(bool whole = false) {
  DisplayState& s = State();
  if (!s.started || s.finished || Headless()) return;
  // Behind: this frame is dropped; a later one shows what it would have.
  if (s.drop_frames && !whole && !TerminalTakesFrame()) return;
  std::string out;
  out.swap(s.unsent);
  if (Signals().resized) {
    Signals().resized = 0;
    ReadSize();
    out += "\x1b[m\x1b[H\x1b[2J";
    HomeAfterReset();
  }
  FrameStyle style = ChooseStyle(out);
  if (s.text_kept) {
    out += KeptTextFrame();
  } else {
    const ScreenCells& now = VideoMemory();
    out += RenderFrame(s.shown ? &*s.shown : nullptr, now, style, s.pen);
    s.shown = now;
  }
  if (out.empty()) return;
  if (s.drop_frames) s.pacer.last_frame = out.size();
  if (s.drop_frames && !whole) {
    s.unsent = std::move(out);
    CatchUp();
  } else if (!WriteOperatorTerminal(out)) {
    StartOver();
  } else if (s.drop_frames) {
    FrameBytesSent(s.pacer, NowMs(), out.size(), false);
  }
}

// The last frame stays on the terminal; only modes, colours and the cursor go back.
void FinishDisplay() {
  DisplayState& s = State();
  if (!s.started || s.finished) return;
  s.closing = true;
  Render(true);
  s.finished = true;
  signal(SIGWINCH, SIG_DFL);
  if (Headless()) return;
  // The colours the terminal had before, not its configured ones: a palette
  // the user set stays theirs.
  std::string out;
  if (s.colour_memory.programmed) out = RestorePalette(s.palette, s.answered_palette);
  if (!s.defaults_sent.empty()) out += SetDefaultColours(s.default_fg, s.default_bg);
  out += "\x1b[m";
  int below = RowBelowDrawing(VideoMemory(), s.rows);
  if (s.text_kept) {
    // The terminal's own text is back as it was, the cursor where it was.
  } else if (below <= s.rows) {
    out += "\x1b[" + std::to_string(below) + "H";
  } else {
    out += "\x1b[" + std::to_string(s.rows) + "H\r\n";
  }
  // The terminal's own shape back (also when it is unknown what went out).
  if (!Traits().linux_console && s.pen.cursor_shape != kTerminalCursorShape)
    out += "\x1b[" + std::to_string(kTerminalCursorShape) + " q";
  out += "\x1b[?25h";
  WriteOperatorTerminal(out);
  RestoreModes();
}

}  // namespace

void InitDisplay() {
  DisplayState& s = State();
  if (s.initialised) return;
  s.initialised = true;
  OperatorTerminalFd();
  AtProcessExit(SendPendingReturn);
  StartLineEcho();
  Console().SetBellHandler(RingBell);
  SetBeforeWaitStep(BeforeWaitStep::kRenderDisplay, RenderDisplay);
}

void StartDisplay() {
  DisplayState& s = State();
  InitDisplay();
  if (s.started) return;
  s.started = true;
  EndLineEcho();
  if (Headless() || !EnterRawMode()) return;
  AddCleanup(FinishDisplay);
  AtProcessExit(FinishDisplay);  // also when a program returns from main
  struct sigaction sa {};
  sa.sa_handler = OnResize;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_RESTART;
  sigaction(SIGWINCH, &sa, nullptr);
  ReadSize();
  std::optional<PaletteMethod> known = PaletteWithoutProbe(Traits());
  s.palette = known ? *known : ProbePalette();
  // Without a palette to fade it with, the terminal's text could only vanish
  // at once: it goes now.
  s.text_kept = s.keep_text && s.palette != PaletteMethod::kNone;
  s.start_dac = CurrentDac();
  if (!s.text_kept) {
    // Scroll what the terminal held into its history, then paint on a clean screen.
    WriteOperatorTerminal(ScrollTerminalAway());
  }
  Render();
}

void KeepTerminalTextAtStart() {
  State().keep_text = true;
}

void CoverTerminalText() {
  DisplayState& s = State();
  if (!s.text_kept) return;
  s.text_kept = false;
  if (Headless()) return;
  // What is still queued belongs before the scroll.
  std::string out;
  out.swap(s.unsent);
  out += ScrollTerminalAway();
  if (!WriteOperatorTerminal(out)) StartOver();
  Render(true);
}

void RenderDisplay() {
  Render();
}

void DropFramesWhenBehind() {
  State().drop_frames = true;
}

void KeepNextFrameOnTime(int ms) {
  State().room_for_next_ms = ms;
}

void FlushDisplay() {
  Render(true);
}

bool DisplayHeadless() {
  return Headless();
}

bool DisplayStarted() {
  return State().started;
}

void ExcludeTerminalFromDisplay(int fd) {
  // The caller's line is left as the modes were; it is no longer drawn on.
  ExcludeOperatorDevice(fd);
  if (State().initialised) RecheckStderr();
}

}  // namespace platform
