// The operator's display. Before StartDisplay every code the console writes is
// echoed as ordinary lines (line mode); afterwards the terminal is raw and
// mirrors the video memory, diffed against what it was last sent.
//
// Smaller terminals: row 25 (the status bar) shows on the terminal's last row,
// rows from there on down are dropped; on 80x24 that is row 24, the row the
// door keeps empty between its window and the bar. A blank row 25 gives way to
// a row 24 that holds something (the advertisement's last line).
#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <optional>

#include "platform/terminal/bios.h"
#include "platform/screen/cp437.h"
#include "platform/terminal/display.h"
#include "platform/screen/frame_renderer.h"
#include "platform/screen/local_console.h"
#include "platform/terminal/operator_terminal.h"
#include "platform/process/process_exit.h"
#include "platform/terminal/terminal_palette.h"
#include "platform/screen/vga_dac.h"
#include "platform/process/waits.h"

namespace platform {
namespace {

// Long enough for a terminal over a slow link to answer DA1; terminals that
// answer end the wait at once.
constexpr int kProbeTimeoutMs = 300;

volatile sig_atomic_t resized = 0;

struct DisplayState {
  bool initialised = false;
  bool started = false;
  bool finished = false;
  bool closing = false;  // the last frame: in the terminal's own colours
  bool stderr_echo = false;
  bool cr_pending = false;  // a line-mode CR not yet sent
  int rows = kRows;
  int columns = kColumns;
  std::optional<ScreenCells> shown;  // what the terminal holds
  TerminalPen pen;
  PaletteMethod palette = PaletteMethod::kNone;
  std::optional<TextColours> programmed;  // the terminal palette as we set it
  bool true_colour = false;
  bool dac_known = false;
  uint64_t dac_generation = 0;
  TextColours colours{};
  bool dac_is_default = true;
};

DisplayState& State() {
  static DisplayState state;
  return state;
}

bool Headless() {
  return OperatorTerminalFd() < 0;
}

void OnResize(int) {
  resized = 1;
}

// What a console code looks like as text: controls that move act, the rest are
// their PC glyphs. The bell is rung by its own handler.
std::string LineModeText(uint8_t code) {
  if (code == 7) return "";
  if (code == 8 || code == 10 || code == 13 || (code >= 32 && code < 127))
    return std::string(1, static_cast<char>(code));
  return std::string(Cp437Utf8(code));
}

void WriteStderr(std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = write(STDERR_FILENO, bytes.data(), bytes.size());
    if (n <= 0) return;  // nobody reads it: nothing to be done
    bytes.remove_prefix(static_cast<size_t>(n));
  }
}

// A cooked terminal turns LF into CR LF itself; the console's own CR before it
// would reach the terminal twice ("\r\r\n"), so a CR waits to see what follows.
bool TerminalAddsReturn() {
  termios t{};
  int fd = OperatorTerminalFd();
  return fd >= 0 && tcgetattr(fd, &t) == 0 && (t.c_oflag & OPOST) && (t.c_oflag & ONLCR);
}

void SendPendingReturn() {
  if (!State().cr_pending) return;
  State().cr_pending = false;
  if (!Headless()) WriteOperatorTerminal("\r");
}

void EchoLine(uint8_t code) {
  std::string text = LineModeText(code);
  if (text.empty()) return;
  if (!Headless()) {
    if (code == 10 && State().cr_pending) {
      State().cr_pending = false;
    } else {
      SendPendingReturn();
    }
    if (code == 13 && TerminalAddsReturn()) {
      State().cr_pending = true;
    } else {
      WriteOperatorTerminal(text);
    }
  }
  if (State().stderr_echo && code != 13) WriteStderr(text);
}

// Standard error gets the lines too, unless they would show twice (it is the
// operator's terminal) or reach the caller (it is the caller's line).
bool EchoToStderr() {
  if (fcntl(STDERR_FILENO, F_GETFD) < 0) return false;
  if (IsExcludedDevice(STDERR_FILENO)) return false;
  return !IsOperatorTerminal(STDERR_FILENO);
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

bool TermIsLinuxConsole() {
  const char* term = getenv("TERM");
  return term && strcmp(term, "linux") == 0;
}

// The probe waits on the terminal in real time, whatever clock a test installed.
int64_t NowMs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

// Which way the terminal can show a changed palette. Keys typed meanwhile are
// kept for the keyboard.
PaletteMethod ProbePalette() {
  if (TermIsLinuxConsole()) return PaletteMethod::kLinuxConsole;
  int fd = OperatorTerminalFd();
  if (!WriteOperatorTerminal(kPaletteProbe)) return PaletteMethod::kNone;
  std::string got;
  int64_t deadline = NowMs() + kProbeTimeoutMs;
  for (int64_t left = kProbeTimeoutMs; left > 0; left = deadline - NowMs()) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, static_cast<int>(left)) <= 0) continue;
    char buf[256];
    ssize_t n = read(fd, buf, sizeof buf);
    if (n > 0) got.append(buf, static_cast<size_t>(n));
    if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR)) break;
    if (ParsePaletteProbe(got, false).complete) break;
  }
  PaletteProbeReply reply = ParsePaletteProbe(got, true);
  KeepOperatorInput(reply.other);
  return reply.osc4 ? PaletteMethod::kOsc4 : PaletteMethod::kNone;
}

// The colour mode for this frame; palette sequences it needs go first into `out`.
FrameStyle ChooseStyle(std::string& out) {
  DisplayState& s = State();
  FrameStyle style;
  style.rows = s.rows;
  style.columns = s.columns;
  style.cursorShapes = !TermIsLinuxConsole();
  if (VideoMode() == 7) {
    style.mode = ColourMode::kMonochrome;
    return style;
  }
  uint64_t generation = DacGeneration();
  if (s.closing && s.palette == PaletteMethod::kNone) {
    // What stays is shown as a reset palette would show it, not in the
    // faded colours of the moment.
    s.colours = TextColoursFromDac(DefaultVgaPalette());
    s.dac_is_default = true;
  } else if (!s.dac_known || generation != s.dac_generation) {
    s.dac_known = true;
    s.dac_generation = generation;
    s.colours = TextColoursFromDac(CurrentDac());
    s.dac_is_default = s.colours == TextColoursFromDac(DefaultVgaPalette());
  }
  // Once the palette has been shown, it is kept up, back to the default too.
  if (s.palette != PaletteMethod::kNone) {
    if (!s.dac_is_default || s.programmed) {
      std::string bytes = ProgramPalette(s.palette, s.colours, s.programmed);
      if (!bytes.empty()) {
        out += bytes + "\x1b[m";  // xterm shows the new colours on further output
        PenAfterReset(s.pen);
      }
    }
  } else if (!s.dac_is_default) {
    s.true_colour = true;
  } else if (s.true_colour) {
    // Back at the standard palette: the terminal's own colours show it again, so
    // what stays on the screen carries plain colour indexes.
    s.true_colour = false;
    s.shown.reset();
  }
  style.mode = s.true_colour ? ColourMode::kTrueColour : ColourMode::kPc16;
  style.colours = s.colours;
  return style;
}

// Terminal row below the last row that shows anything, 1 when none does.
int RowBelowDrawing(const ScreenCells& cells, int rows) {
  int last = 0;
  bool bar_shown = BarRowShown(cells, rows);
  for (int row = 1; row <= kRows; ++row) {
    int terminal_row = TerminalRowOf(row, rows, bar_shown);
    if (terminal_row == 0) continue;
    for (int column = 1; column <= kColumns; ++column) {
      const Cell& c = cells.At(column, row);
      bool blank = c.ch == ' ' || c.ch == 0 || c.ch == 0xFF;
      if (!blank || (c.attr & 0x70) != 0) {
        if (terminal_row > last) last = terminal_row;
        break;
      }
    }
  }
  return last + 1;
}

void Render() {
  DisplayState& s = State();
  if (!s.started || s.finished || Headless()) return;
  std::string out;
  if (resized) {
    resized = 0;
    ReadSize();
    out += "\x1b[m\x1b[H\x1b[2J";
    s.pen.ForgetAll();
    s.pen.row = s.pen.column = 1;
    PenAfterReset(s.pen);
    s.shown.reset();
  }
  FrameStyle style = ChooseStyle(out);
  const ScreenCells& now = VideoMemory();
  out += RenderFrame(s.shown ? &*s.shown : nullptr, now, style, s.pen);
  s.shown = now;
  if (!out.empty() && !WriteOperatorTerminal(out)) {
    // Part of it may be missing: start over from a clean slate next time.
    s.pen.ForgetAll();
    s.shown.reset();
    resized = 1;
  }
}

// The last frame stays on the terminal; only modes, colours and the cursor go back.
void FinishDisplay() {
  DisplayState& s = State();
  if (!s.started || s.finished) return;
  s.closing = true;
  Render();
  s.finished = true;
  signal(SIGWINCH, SIG_DFL);
  if (Headless()) return;
  std::string out = ResetPalette(s.programmed ? s.palette : PaletteMethod::kNone);
  out += "\x1b[m";
  int below = RowBelowDrawing(VideoMemory(), s.rows);
  if (below <= s.rows) {
    out += "\x1b[" + std::to_string(below) + "H";
  } else {
    out += "\x1b[" + std::to_string(s.rows) + "H\r\n";
  }
  // The terminal's own shape back (also when it is unknown what went out).
  if (!TermIsLinuxConsole() && s.pen.cursorShape != kTerminalCursorShape)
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
  atexit(SendPendingReturn);
  s.stderr_echo = EchoToStderr();
  Console().SetLineEcho(EchoLine);
  Console().SetBellHandler(RingBell);
  AddBeforeWaitHook(RenderDisplay);
}

void StartDisplay() {
  DisplayState& s = State();
  InitDisplay();
  if (s.started) return;
  s.started = true;
  SendPendingReturn();
  Console().SetLineEcho(nullptr);
  if (Headless() || !EnterRawMode()) return;
  AddCleanup(FinishDisplay);
  atexit(FinishDisplay);  // also when a program returns from main
  struct sigaction sa {};
  sa.sa_handler = OnResize;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_RESTART;
  sigaction(SIGWINCH, &sa, nullptr);
  ReadSize();
  if (VideoMode() != 7) s.palette = ProbePalette();
  // Scroll what the terminal held into its history, then paint on a clean screen.
  std::string clear =
      "\x1b[m\x1b[" + std::to_string(s.rows) + "H" + std::string(s.rows, '\n') + "\x1b[H";
  WriteOperatorTerminal(clear);
  s.pen.ForgetAll();
  s.pen.row = s.pen.column = 1;
  PenAfterReset(s.pen);
  Render();
}

void RenderDisplay() {
  Render();
}

bool DisplayHeadless() {
  return Headless();
}

bool DisplayStarted() {
  return State().started;
}

bool StderrTakesReports() {
  return State().initialised && State().stderr_echo;
}

void ExcludeTerminalFromDisplay(int fd) {
  // The caller's line is left as the modes were; it is no longer drawn on.
  ExcludeOperatorDevice(fd);
  if (State().initialised) State().stderr_echo = EchoToStderr();
}

}  // namespace platform
