// The display and keyboard on a real pseudo-terminal: each case runs in a fresh
// process whose controlling terminal is the pty, because the display takes over
// the process's terminal and puts it back only when the process ends.
#include "platform/terminal/terminal_display.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <map>
#include <string>
#include <vector>

#include "platform/process/event_loop.h"
#include "platform/process/process_exit.h"
#include "platform/process/waits.h"
#include "platform/screen/local_console.h"
#include "platform/screen/screen_cells.h"
#include "platform/screen/vga_dac.h"
#include "platform/terminal/input_wait.h"
#include "platform/terminal/operator_terminal.h"
#include "platform/terminal/terminal_keyboard.h"
#include "support/pty_child.h"
#include "support/vterm_view.h"

namespace platform {
namespace {

using platform_test::PtyChild;
using platform_test::VtermView;

void PutText(int column, int row, const std::string& text, uint8_t attr) {
  for (size_t i = 0; i < text.size(); ++i)
    PokeCell(CellIndex((row - 1) * kColumns + column - 1 + static_cast<int>(i)),
             static_cast<uint8_t>(text[i]), TextAttribute(attr));
}

void DrawBar(uint8_t attr) {
  PutText(1, 25, std::string(80, ' '), attr);
  if (attr != 0x07) PutText(2, 25, "Bar", attr);
}

// --- what the child processes run -------------------------------------------

void LineModeBody() {
  InitDisplay();
  Console().WriteText("Did not specify node number!");
  Console().WriteLineEnd();
  Console().WriteText("\x03\x07 ok");
  Console().WriteLineEnd();
  Console().WriteText("xx");
  Console().WriteChar(13);  // a return on its own still goes back to column 1
  Console().WriteText("y");
  Console().WriteLineEnd();
  EndProcess(1);
}

// A door's life in short: console lines, the display taken over, keys read,
// the bar blanked, the end.
void DoorBody() {
  InstallSignalHandlers();
  InitDisplay();
  Console().SetWindow(ScreenColumn(1), ScreenRow(1), ScreenColumn(80), ScreenRow(23));
  Console().SetTextAttr(TextAttribute(0x0E));
  Console().WriteText("Hello");
  DrawBar(0x1F);
  StartDisplay();
  for (;;) {
    uint8_t key = LocalKeyboard().ReadKey();
    if (key == 'q') break;
    Console().WriteText(" key ");
    Console().WriteText(std::to_string(key));
  }
  DrawBar(0x07);
  EndProcess(0);
}

void SetDacEntry(int index, uint8_t r, uint8_t g, uint8_t b) {
  PortOut(kDacWriteIndexPort, static_cast<uint8_t>(index));
  PortOut(kDacDataPort, r);
  PortOut(kDacDataPort, g);
  PortOut(kDacDataPort, b);
}

void PaletteBody() {
  InstallSignalHandlers();
  InitDisplay();
  PutText(1, 1, "Blue", 0x01);
  StartDisplay();
  uint8_t first = LocalKeyboard().ReadKey();  // typed while the terminal was asked
  PutText(1, 2, std::string(1, static_cast<char>(first)), 0x07);
  SetDacEntry(1, 63, 0, 0);  // blue turns red
  LocalKeyboard().ReadKey();
  EndProcess(0);
}

void ExcludedBody() {
  ExcludeTerminalFromDisplay(STDIN_FILENO);
  InitDisplay();
  Console().WriteText("for the caller only");
  Console().WriteLineEnd();
  StartDisplay();
  RenderDisplay();
  Console().WriteChar(7);
  EndProcess(DisplayHeadless() && LocalKeyboard().PollFd() < 0 ? 7 : 8);
}

// Ctrl-C is a break, not a key, while break checking is on.
void BreakBody() {
  InitDisplay();
  StartDisplay();
  LocalKeyboard().SetBreakCheck(true);
  uint8_t first = LocalKeyboard().ReadKey();
  uint8_t second = LocalKeyboard().ReadKey();
  if (first != 'a' || second != 'b') EndProcess(2);
  EndProcess(LocalKeyboard().BreakPending() ? 0 : 1);
}

// Another source ends a wait for input while the terminal is quiet; a key that
// comes after that wait, before the keyboard is asked, is seen by the next
// wait at the latest, and ends it.
void KeyAfterAQuietWaitBody() {
  InstallSignalHandlers();
  InitDisplay();
  StartDisplay();
  int wake[2];
  if (pipe(wake) != 0) EndProcess(3);
  SetWaitSource("other", {.descriptors =
                              [&](pollfd* fds, int room, WaitFor) {
                                if (room < 1) return 0;
                                fds[0] = pollfd{wake[0], POLLIN, 0};
                                return 1;
                              },
                          .ready =
                              [&](const pollfd* fds, int count) {
                                char byte;
                                if (count == 1 && fds[0].revents) (void)!read(wake[0], &byte, 1);
                              }});
  if (write(wake[1], "w", 1) != 1) EndProcess(3);
  WaitForInput(Milliseconds(5000));
  Console().WriteText("woken");
  RenderDisplay();
  pollfd terminal{OperatorTerminalFd(), POLLIN, 0};
  if (poll(&terminal, 1, 5000) != 1) EndProcess(4);  // the key is there, unread
  bool seen = LocalKeyboard().KeyPressed();
  if (!seen) {
    AddKeyboardToLoop();
    seen = WaitOnce(Milliseconds(5000), WaitFor::kInput) && LocalKeyboard().KeyPressed();
  }
  EndProcess(seen && LocalKeyboard().ReadKey() == 'k' ? 0 : 1);
}

constexpr int kShowFrames = 200;

// What frame `frame` shows on row `row`: every cell changes from one to the next.
std::string FrameRow(int frame, int row) {
  std::string text(80, ' ');
  for (int column = 0; column < 80; ++column)
    text[column] = static_cast<char>('a' + (frame + row + column) % 26);
  if (row == 1) {
    char mark[8];
    snprintf(mark, sizeof mark, "F%03d", frame);
    text.replace(0, 4, mark);
  }
  return text;
}

// A show that keeps its own time renders frame after frame without waiting.
void FramesBody() {
  InstallSignalHandlers();
  InitDisplay();
  StartDisplay();
  DropFramesWhenBehind();
  LocalKeyboard().ReadKey();  // the terminal stops reading after this key
  for (int frame = 0; frame < kShowFrames; ++frame) {
    for (int row = 1; row <= 25; ++row)
      PutText(1, row, FrameRow(frame, row), static_cast<uint8_t>(1 + (frame + row) % 15));
    RenderDisplay();
  }
  FlushDisplay();
  LocalKeyboard().ReadKey();
  EndProcess(0);
}

constexpr int kFadeFrames = 128;

// A fade-like show: each frame changes every cell, one frame every 14 ms, and
// the frame that ends it must not wait. Standard error hears when that is made.
void FadeShow(bool paced) {
  InstallSignalHandlers();
  InitDisplay();
  StartDisplay();
  if (paced) DropFramesWhenBehind();
  LocalKeyboard().ReadKey();
  for (int frame = 0; frame < kFadeFrames; ++frame) {
    for (int row = 1; row <= 25; ++row)
      PutText(1, row, FrameRow(frame, row), static_cast<uint8_t>(1 + (frame + row) % 15));
    if (frame == kFadeFrames - 2) KeepNextFrameOnTime(14);
    if (frame == kFadeFrames - 1) (void)!write(STDERR_FILENO, "last\n", 5);
    Delay(Milliseconds(14));
  }
  FlushDisplay();
  LocalKeyboard().ReadKey();
  EndProcess(0);
}

void PacedFadeBody() {
  FadeShow(true);
}

void UnpacedFadeBody() {
  FadeShow(false);
}

const std::map<std::string, platform_test::ChildBody>& Bodies() {
  static const std::map<std::string, platform_test::ChildBody> bodies = {
      {"line", LineModeBody},     {"door", DoorBody},           {"palette", PaletteBody},
      {"excluded", ExcludedBody}, {"break", BreakBody},         {"frames", FramesBody},
      {"paced", PacedFadeBody},   {"unpaced", UnpacedFadeBody}, {"quiet", KeyAfterAQuietWaitBody}};
  return bodies;
}

// Runs before the tests when the process was started as one of the children.
const bool kChild = [] {
  platform_test::ChildBody body = platform_test::BodyOfThisChild(Bodies());
  if (!body) return false;
  body();
  _exit(98);  // the bodies end through EndProcess
}();

bool Cooked(const termios& t) {
  return (t.c_lflag & ICANON) && (t.c_lflag & ECHO) && (t.c_oflag & OPOST);
}

TEST(TerminalDisplay, LineModeShowsConsoleLinesAndCopiesThemToAPipe) {
  PtyChild child({.body = "line", .stderr_to_pipe = true});
  EXPECT_EQ(child.WaitExit(), 1);
  EXPECT_EQ(child.Screen().RowText(1).substr(0, 28), "Did not specify node number!");
  EXPECT_EQ(child.Screen().RowText(2).substr(0, 6), "♥ ok");
  EXPECT_EQ(child.Raw().find('\x1b'), std::string::npos) << "line mode clears and colours nothing";
  EXPECT_NE(child.Raw().find('\a'), std::string::npos) << "the bell rings on the terminal";
  EXPECT_EQ(child.Screen().RowText(3).substr(0, 2), "yx");
  EXPECT_EQ(child.StderrText(), "Did not specify node number!\n♥ ok\nxxy\n");
}

// The pty adds the CR to each LF itself, so the console's CR must not come too.
TEST(TerminalDisplay, LineModeEndsEachLineWithOneReturnOnACookedTerminal) {
  PtyChild child({.body = "line"});
  EXPECT_EQ(child.WaitExit(), 1);
  const std::string& raw = child.Raw();
  EXPECT_NE(raw.find("Did not specify node number!\r\n"), std::string::npos) << raw;
  EXPECT_EQ(raw.find("\r\r"), std::string::npos) << raw;
  EXPECT_NE(raw.find("xx\ry\r\n"), std::string::npos) << raw;
}

TEST(TerminalDisplay, LineModeShowsEachLineOnceWhenStderrIsTheTerminal) {
  PtyChild child({.body = "line"});
  EXPECT_EQ(child.WaitExit(), 1);
  const std::string& raw = child.Raw();
  size_t first = raw.find("Did not specify node number!");
  ASSERT_NE(first, std::string::npos);
  EXPECT_EQ(raw.find("Did not specify node number!", first + 1), std::string::npos) << raw;
}

TEST(TerminalDisplay, DrawsTheScreenReadsKeysAndPutsTheTerminalBack) {
  PtyChild child({.body = "door"});
  // The cursor is shown at the end of the frame: the whole frame has come.
  ASSERT_TRUE(child.WaitForRaw("\x1b[?25h")) << child.Raw();
  VtermView& vt = child.Screen();
  EXPECT_EQ(vt.RowText(25).substr(0, 4), " Bar");
  EXPECT_EQ(vt.RowText(1).substr(0, 5), "Hello");
  EXPECT_EQ(vt.Fg(1, 1), 14);
  EXPECT_EQ(vt.Bg(2, 25), 1);
  EXPECT_EQ(vt.Fg(2, 25), 15);
  EXPECT_EQ(vt.CursorColumn(), 6);
  EXPECT_EQ(vt.CursorRow(), 1);
  EXPECT_FALSE(Cooked(child.Modes())) << "raw while the display runs";
  child.Send("\x1b[A");  // Up: 0 then 72
  ASSERT_TRUE(child.WaitUntil([&] { return vt.RowText(1).find("Hello key 0 key 72") == 0; }))
      << vt.RowText(1);
  child.Send("\x1b");  // a lone ESC, given out after its wait
  ASSERT_TRUE(
      child.WaitUntil([&] { return vt.RowText(1).find("key 72 key 27") != std::string::npos; }));
  child.Send("q");
  EXPECT_EQ(child.WaitExit(), 0);
  EXPECT_TRUE(Cooked(child.Modes()));
  EXPECT_TRUE(vt.CursorVisible());
  EXPECT_EQ(vt.RowText(1).find("Hello key 0 key 72 key 27"), 0u) << "what was drawn stays";
  EXPECT_EQ(vt.CursorRow(), 2) << "below what was drawn";
  EXPECT_EQ(vt.CursorColumn(), 1);
  EXPECT_EQ(child.Raw().find("\x1b[?1049h"), std::string::npos) << "no alternate screen";
  const std::string& raw = child.Raw();
  size_t underline = raw.find("\x1b[3 q");
  ASSERT_NE(underline, std::string::npos) << "the BIOS's underline cursor";
  EXPECT_NE(raw.find("\x1b[0 q", underline), std::string::npos) << "the terminal's own shape back";
}

TEST(TerminalDisplay, TerminationPutsTheTerminalBack) {
  PtyChild child({.body = "door"});
  ASSERT_TRUE(child.WaitUntil([&] { return child.Screen().RowText(25).substr(0, 4) == " Bar"; }));
  kill(child.Pid(), SIGTERM);
  EXPECT_EQ(child.WaitExit(), kTerminatedExitCode);
  EXPECT_TRUE(Cooked(child.Modes()));
  EXPECT_TRUE(child.Screen().CursorVisible());
  // The bar was still on the last row: the prompt goes below it.
  EXPECT_EQ(child.Screen().RowText(24).substr(0, 4), " Bar");
  EXPECT_EQ(child.Screen().CursorRow(), 25);
}

TEST(TerminalDisplay, On24RowsTheBarTakesTheLastRow) {
  PtyChild child({.body = "door", .rows = 24});
  ASSERT_TRUE(child.WaitUntil([&] { return child.Screen().RowText(24).substr(0, 4) == " Bar"; }))
      << child.Raw();
  EXPECT_EQ(child.Screen().RowText(1).substr(0, 5), "Hello");
  child.Send("q");
  EXPECT_EQ(child.WaitExit(), 0);
}

TEST(TerminalDisplay, ResizeRepaintsEverything) {
  PtyChild child({.body = "door"});
  VtermView& vt = child.Screen();
  ASSERT_TRUE(child.WaitUntil([&] { return vt.RowText(25).substr(0, 4) == " Bar"; }));
  child.Resize(30, 100);
  vt.Feed("\x1b[H\x1b[2Jscribble");  // only a full repaint puts the screen back
  ASSERT_TRUE(child.WaitUntil([&] { return vt.RowText(25).substr(0, 4) == " Bar"; }))
      << vt.RowText(1);
  EXPECT_EQ(vt.RowText(1).substr(0, 8), "Hello   ");
  child.Send("q");
  EXPECT_EQ(child.WaitExit(), 0);
}

TEST(TerminalDisplay, PaletteGoesThroughOsc4WhenTheTerminalAnswers) {
  PtyChild child({.body = "palette", .answer_palette = true, .typed_during_probe = "x"});
  VtermView& vt = child.Screen();
  vt.SetPaletteEntry(1, 0xFF8800);  // the user's own red, set before the program
  const std::array<uint32_t, 16> before = [&] {
    std::array<uint32_t, 16> colours;
    for (int i = 0; i < 16; ++i) colours[i] = vt.PaletteEntry(i);
    return colours;
  }();
  // The key typed while the terminal was asked reaches the keyboard.
  ASSERT_TRUE(child.WaitUntil([&] { return vt.CharAt(1, 2) == 'x'; })) << child.Raw();
  ASSERT_TRUE(child.WaitUntil([&] {
    return vt.Oscs().find(";4;rgb:ff/00/00;") != std::string::npos;
  })) << vt.Oscs();
  EXPECT_EQ(vt.Fg(1, 1), 1) << "the cell keeps its indexed colour";
  child.Send("e");
  EXPECT_EQ(child.WaitExit(), 0);
  // The palette is put back as the terminal told it, not to its defaults.
  for (int i = 0; i < 16; ++i) EXPECT_EQ(vt.PaletteEntry(i), before[i]) << "colour " << i;
  EXPECT_EQ(vt.Oscs().find("104"), std::string::npos) << vt.Oscs();
  // What stays is on the terminal's own background where the screen was black.
  EXPECT_EQ(vt.Fg(1, 1), 1);
  EXPECT_EQ(vt.Bg(1, 1), -2);
  EXPECT_EQ(vt.Bg(40, 12), -2);
  // The first change sets all sixteen colours, in one sequence; the next one
  // is the last, setting the terminal's own back.
  const std::string& raw = child.Raw();
  size_t set = raw.find("\x1b]4;0;rgb:");
  ASSERT_NE(set, std::string::npos) << raw;
  size_t next = raw.find("\x1b]4;", set + 1);
  ASSERT_NE(next, std::string::npos);
  EXPECT_EQ(raw.find("\x1b]4;", next + 1), std::string::npos) << "one sequence each";
  EXPECT_NE(raw.find(";1;rgb:ff/88/00;", next), std::string::npos) << raw.substr(next);
  size_t end = raw.find('\x07', set);
  ASSERT_NE(end, std::string::npos);
  std::string pairs = raw.substr(set, end - set);
  EXPECT_NE(pairs.find(";4;rgb:ff/00/00;"), std::string::npos) << pairs;
  EXPECT_NE(pairs.find(";15;rgb:ff/ff/ff"), std::string::npos) << pairs;
  EXPECT_EQ(raw.substr(end + 1, 3), "\x1b[m") << "xterm shows new colours on further output";
}

TEST(TerminalDisplay, PaletteIsPaintedInTrueColourWithoutAnAnswer) {
  PtyChild child({.body = "palette", .typed_during_probe = "x"});
  VtermView& vt = child.Screen();
  ASSERT_TRUE(child.WaitUntil([&] { return vt.CharAt(1, 2) == 'x'; }));
  ASSERT_TRUE(child.WaitUntil([&] { return vt.FgRgb(1, 1) == 0xFF0000; })) << child.Raw();
  child.Send("e");
  EXPECT_EQ(child.WaitExit(), 0);
  EXPECT_EQ(vt.Oscs(),
            "4;0;?|4;1;?|4;2;?|4;3;?|4;4;?|4;5;?|4;6;?|4;7;?|4;8;?|4;9;?|4;10;?|4;11;?|4;12;?|"
            "4;13;?|4;14;?|4;15;?|")
      << "only the query";
  // The program ended with the DAC changed: what stays shows the terminal's own
  // colours, as after a palette reset, black as its own background.
  EXPECT_EQ(vt.Fg(1, 1), 1);
  EXPECT_EQ(vt.Bg(1, 1), -2);
}

TEST(TerminalDisplay, LinuxConsoleGetsItsOwnPaletteSequencesAndNoQuery) {
  PtyChild child({.body = "palette", .env = {{"TERM", "linux"}}});
  ASSERT_TRUE(child.WaitForRaw("\x1b[?25h"));
  child.Send("x");
  ASSERT_TRUE(child.WaitForRaw("\x1b]P4ff0000")) << child.Raw();
  child.Send("e");
  EXPECT_EQ(child.WaitExit(), 0);
  EXPECT_EQ(child.Raw().find("\x1b]4;"), std::string::npos) << "never sent OSC 4";
  EXPECT_NE(child.Raw().find("\x1b]R"), std::string::npos) << "palette put back";
  EXPECT_EQ(child.Raw().find(" q"), std::string::npos) << "no cursor shapes it does not know";
}

// A terminal that stops reading for a while gets the frames it can take and
// then the last one whole; the frames in between are left out, not queued up.
TEST(TerminalDisplay, FramesTheTerminalCannotTakeAreLeftOut) {
  PtyChild child({.body = "frames"});
  ASSERT_TRUE(child.WaitForRaw("\x1b[?25h"));
  child.Send("g");
  usleep(500 * 1000);  // not reading: the pty's buffer fills up
  VtermView& vt = child.Screen();
  auto last_frame_shown = [&] {
    for (int row = 1; row <= 25; ++row)
      if (vt.RowText(row) != FrameRow(kShowFrames - 1, row)) return false;
    return true;
  };
  ASSERT_TRUE(child.WaitUntil(last_frame_shown)) << vt.RowText(1);
  const std::string& raw = child.Raw();
  int frames_seen = 0;
  for (size_t at = raw.find('F'); at != std::string::npos; at = raw.find('F', at + 1))
    frames_seen += at + 3 < raw.size() && isdigit(raw[at + 1]) && isdigit(raw[at + 3]);
  EXPECT_LT(frames_seen, kShowFrames / 2);
  EXPECT_GE(frames_seen, 2);
  child.Send("q");
  EXPECT_EQ(child.WaitExit(), 0);
}

bool ShowsFrame(const VtermView& vt, int frame) {
  for (int row = 1; row <= 25; ++row)
    if (vt.RowText(row) != FrameRow(frame, row)) return false;
  return true;
}

int FramesSeen(const std::string& raw) {
  int seen = 0;
  for (size_t at = raw.find('F'); at != std::string::npos; at = raw.find('F', at + 1))
    seen += at + 3 < raw.size() && isdigit(raw[at + 1]) && isdigit(raw[at + 3]);
  return seen;
}

// Characters and colours of every cell.
std::vector<std::string> ScreenOf(const VtermView& vt) {
  std::vector<std::string> screen;
  for (int row = 1; row <= 25; ++row) {
    std::string line = vt.RowText(row);
    for (int column = 1; column <= 80; ++column)
      line += " " + std::to_string(vt.Fg(column, row)) + "/" +
              std::to_string(vt.FgRgb(column, row)) + "/" + std::to_string(vt.Bg(column, row));
    screen.push_back(line);
  }
  return screen;
}

// Runs a fade show to its end; `slow`: read 256 bytes at a time with pauses.
struct FadeRun {
  bool last_shown = false;
  std::string raw;
  std::vector<std::string> screen;
  int exit_code = -1;
  size_t behind = 0;  // bytes still to read when the last frame was made
};

FadeRun RunFade(const char* body, bool slow) {
  PtyChild child(
      {.body = body, .stderr_to_pipe = true, .read_chunk = slow ? size_t{256} : size_t{8192}});
  FadeRun run;
  if (!child.WaitForRaw("\x1b[?25h")) return run;
  child.Send("g");
  VtermView& vt = child.Screen();
  std::string said;
  size_t readWhenMade = 0;
  run.last_shown = child.WaitUntil(
      [&] {
        if (slow) usleep(5 * 1000);
        if (said.empty() && !(said = child.StderrText()).empty()) readWhenMade = child.Raw().size();
        return ShowsFrame(vt, kFadeFrames - 1);
      },
      20000);
  if (said.empty()) said = child.StderrText();
  if (said.empty()) readWhenMade = child.Raw().size();
  run.behind = child.Raw().size() - readWhenMade;
  run.raw = child.Raw();
  run.screen = ScreenOf(vt);
  child.Send("q");
  run.exit_code = child.WaitExit();
  return run;
}

// A reader far slower than the frames come gets fewer of them, and still the
// last one, on a screen the same as the one a fast reader ends with; the last
// frame is not queued behind a backlog of earlier ones.
TEST(TerminalDisplay, ASlowReaderMissesFramesButNotTheLast) {
  FadeRun fast = RunFade("unpaced", false);
  FadeRun slow = RunFade("paced", true);
  ASSERT_TRUE(fast.last_shown);
  ASSERT_TRUE(slow.last_shown) << FramesSeen(slow.raw);
  EXPECT_EQ(slow.screen, fast.screen);
  EXPECT_EQ(FramesSeen(fast.raw), kFadeFrames);
  EXPECT_LT(FramesSeen(slow.raw), kFadeFrames * 3 / 4);
  EXPECT_GE(FramesSeen(slow.raw), 2);
  size_t frameBytes = fast.raw.size() / kFadeFrames;
  EXPECT_LT(slow.behind, 3 * frameBytes) << "a frame is " << frameBytes << " bytes";
  EXPECT_EQ(slow.exit_code, 0);
}

// A terminal that keeps up gets every frame, byte for byte as without pacing.
TEST(TerminalDisplay, AReaderThatKeepsUpGetsTheSameBytes) {
  FadeRun paced = RunFade("paced", false);
  FadeRun unpaced = RunFade("unpaced", false);
  ASSERT_TRUE(paced.last_shown);
  ASSERT_TRUE(unpaced.last_shown);
  EXPECT_EQ(FramesSeen(paced.raw), kFadeFrames);
  EXPECT_TRUE(paced.raw == unpaced.raw) << paced.raw.size() << " " << unpaced.raw.size();
  EXPECT_EQ(paced.exit_code, 0);
}

TEST(TerminalDisplay, AKeyAfterAWaitTheTerminalWasQuietInIsSeenByTheNextWait) {
  PtyChild child({.body = "quiet"});
  ASSERT_TRUE(child.WaitUntil([&] { return child.Screen().RowText(1).find("woken") == 0; }));
  child.Send("k");
  EXPECT_EQ(child.WaitExit(), 0);
}

TEST(TerminalDisplay, BreakCheckTakesCtrlCOutOfTheKeys) {
  PtyChild child({.body = "break"});
  ASSERT_TRUE(child.WaitForRaw("\x1b[?25h"));
  child.Send(
      "a\x03"
      "b");
  EXPECT_EQ(child.WaitExit(), 0);
}

TEST(TerminalDisplay, MonochromeSendsNoColoursAndNoQuery) {
  PtyChild child({.body = "door", .env = {{"NO_COLOR", "1"}}});
  VtermView& vt = child.Screen();
  ASSERT_TRUE(child.WaitUntil([&] { return vt.RowText(25).substr(0, 4) == " Bar"; }));
  EXPECT_EQ(vt.Fg(1, 1), -2);
  EXPECT_EQ(vt.Bg(2, 25), -2);
  EXPECT_TRUE(vt.Bold(1, 1)) << "yellow is bright";
  EXPECT_EQ(child.Raw().find("\x1b]4"), std::string::npos);
  child.Send("q");
  EXPECT_EQ(child.WaitExit(), 0);
}

TEST(TerminalDisplay, TheCallersTerminalIsNeverDrawnOn) {
  PtyChild child({.body = "excluded"});
  EXPECT_EQ(child.WaitExit(), 7);
  EXPECT_EQ(child.Raw(), "");
  EXPECT_TRUE(Cooked(child.Modes()));
}

}  // namespace
}  // namespace platform
