// bbsad on a terminal: the particulars and slogans in place before the key, the
// banner after it, and Ctrl-C at the key wait.
#include <gtest/gtest.h>
#include <signal.h>

#include <array>
#include <string>
#include <vector>

#include "e2e/harness.h"
#include "platform/screen/cp437.h"
#include "platform/screen/vga_dac.h"
#include "support/count.h"

namespace e2e {
namespace {

using platform_test::Count;

constexpr int kShowMs = 30000;

std::string Utf8(const std::string& cp437) {
  std::string out;
  for (char c : cp437) out += platform::Cp437Utf8(static_cast<uint8_t>(c));
  return out;
}

// An 80-column row: text placed at its columns over blanks.
std::string Row(std::initializer_list<std::pair<int, std::string>> parts) {
  std::string row(80, ' ');
  for (const auto& [column, text] : parts) row.replace(column - 1, text.size(), text);
  return Utf8(row);
}

// The PC colour a cell shows, whether the display sent it indexed or as 24-bit
// colour through the default palette (-1 when it is neither).
int PcColour(const VtScreen& screen, int col, int row) {
  int indexed = screen.Fg(col, row);
  if (indexed >= 0) return indexed;
  uint32_t rgb = screen.FgRgb(col, row);
  for (int c = 0; c < 16; ++c) {
    const platform::DacEntry& e = platform::DefaultVgaPalette()[platform::kTextColourDacEntries[c]];
    auto eight = [](uint8_t v) { return static_cast<uint32_t>(v << 2 | v >> 4); };
    if ((eight(e.red) << 16 | eight(e.green) << 8 | eight(e.blue)) == rgb) return c;
  }
  return -1;
}

void ExpectColour(const VtScreen& screen, int from, int to, int row, int colour) {
  for (int col = from; col <= to; ++col)
    EXPECT_EQ(PcColour(screen, col, row), colour) << "column " << col << ", row " << row;
}

std::string Label(const std::string& name) {
  std::string label = " \xFE " + name;
  return label + std::string(18 - label.size(), ' ') + ":";
}

struct Particular {
  int row;
  std::string label;
  int column;
  std::string text;
  int colour;
};

const Particular kParticulars[] = {
    {15, "SysOp", 22, "Tavisham", 9},
    {16, "Datel", 22, "(555)204-1873", 11},
    {17, "Modem", 22, "PROLiNK 1414LE", 9},
    {18, "Baud Rate", 22, "14400 bps V.42 bis", 11},
    {19, "Data Access", 22, "1x420 MB IDE Harddisk  1xDouble Speed CD-ROM", 9},
    {20, "Opening Hours", 22, "24 Hours a Day 7 Days a Week", 11},
};

const std::string kLastLine =
    "\x99 Still reading!? ... call Velloranthemhaven NOW at "
    "II\xF9N\xF9IV\xF9I\xF9VIII\xF9VII\xF9III!";
constexpr int kSeparators[] = {57, 59, 62, 64, 69, 73};

// Runs the show to its key wait: every separator blinks.
bool ReachKeyWait(Program& program) {
  VtScreen& screen = program.Operator();
  return program.WaitUntil(
      [&] {
        for (int col : kSeparators)
          if (screen.CharAt(col, 24) != 0x2219 || !screen.Blink(col, 24)) return false;
        return true;
      },
      kShowMs);
}

// Ten times as fast where faketime is there, for the cases about the end; the
// first case keeps the real rhythm.
ProgramOptions FastOptions() {
  ProgramOptions options{.path = BBSAD_BIN, .env = {{"NO_COLOR", ""}, {"TERM", "xterm-256color"}}};
  for (auto& variable : FasterClock(10)) options.env.push_back(variable);
  return options;
}

TEST(Bbsad, ShowsTheAdvertisementThenLeavesTheBanner) {
  Program program({.path = BBSAD_BIN, .env = {{"NO_COLOR", ""}, {"TERM", "xterm-256color"}}});
  ASSERT_TRUE(ReachKeyWait(program)) << program.Operator().Text();
  VtScreen& screen = program.Operator();

  for (const Particular& p : kParticulars) {
    SCOPED_TRACE(p.label);
    EXPECT_EQ(screen.RowText(p.row), Row({{2, Label(p.label)}, {p.column, p.text}}));
    ExpectColour(screen, 3, 20, p.row, p.row % 2 ? 11 : 9);
    ExpectColour(screen, p.column, p.column + static_cast<int>(p.text.size()) - 1, p.row, p.colour);
  }
  const std::pair<std::string, int> slogans[] = {
      {"\x99 Nice ANSi graphics ... Drop in and take a l\x94\x94k today!", 10},
      {"\x99 Distribution Site and Software Support for QORVA", 14},
      {"\x99 Great doorgames ... Join in the fun and compete with other users!", 10},
  };
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(screen.RowText(21 + i), Row({{3, slogans[i].first}}));
    ExpectColour(screen, 3, 2 + static_cast<int>(slogans[i].first.size()), 21 + i,
                 slogans[i].second);
  }
  EXPECT_EQ(screen.RowText(24), Row({{3, kLastLine}}));
  ExpectColour(screen, 3, 56, 24, 14);
  for (int col : kSeparators) EXPECT_EQ(PcColour(screen, col, 24), 12) << col;
  EXPECT_FALSE(screen.Blink(56, 24));
  EXPECT_EQ(screen.RowText(25), Row({}));
  EXPECT_EQ(screen.RowText(14), Row({}));
  EXPECT_NE(screen.CharAt(75, 5), U' ');  // the picture's star burst
  EXPECT_FALSE(screen.CursorVisible());

  program.SendOperator(" ");
  ASSERT_EQ(program.WaitExit(kShowMs), 0);
  EXPECT_EQ(screen.RowText(1), Row({}));
  EXPECT_EQ(screen.RowText(2),
            Row({{14,
                  "\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xCD\xCD\xCD\xCD\xCD\xCD Velloranthemhaven "
                  "BBS \xCD\xCD\xCD\xCD\xCD\xCD\xC4\xC4\xC4\xC4\xC4\xC4\xC4"}}));
  ExpectColour(screen, 14, 15, 2, 1);
  ExpectColour(screen, 16, 27, 2, 9);
  ExpectColour(screen, 29, 49, 2, 14);
  ExpectColour(screen, 51, 61, 2, 9);
  ExpectColour(screen, 62, 63, 2, 1);
  EXPECT_EQ(screen.RowText(3), Row({{33, "(555)204-1873"}}));
  ExpectColour(screen, 33, 45, 3, 10);
  // Back at the standard palette, the banner is left in the terminal's own colours.
  EXPECT_EQ(screen.Fg(29, 2), 14);
  EXPECT_EQ(screen.Fg(33, 3), 10);
  EXPECT_EQ(screen.Fg(14, 2), 1);
  for (int row = 4; row <= 25; ++row) EXPECT_EQ(screen.RowText(row), Row({})) << row;
  EXPECT_TRUE(screen.CursorVisible());
  EXPECT_EQ(screen.CursorCol(), 1);
  EXPECT_EQ(screen.CursorRow(), 4);
}

// The OSC 4 sequences that set colours (the query left out), in order.
// The probe's questions ("ESC ] 4 ; n ; ? BEL"), as against palette changes.
bool IsQuery(const std::string& sequence) {
  return sequence.size() >= 3 && sequence.compare(sequence.size() - 3, 3, ";?\x07") == 0;
}

// The terminal holds the 16 colours and the default colours it had before.
void ExpectColoursAsBefore(const VtScreen& screen, const std::array<uint32_t, 16>& palette,
                           uint32_t fg, uint32_t bg) {
  for (int i = 0; i < 16; ++i) EXPECT_EQ(screen.PaletteEntry(i), palette[i]) << "colour " << i;
  EXPECT_EQ(screen.DefaultForeground(), fg);
  EXPECT_EQ(screen.DefaultBackground(), bg);
}

std::vector<std::string> PaletteSets(const std::string& raw) {
  std::vector<std::string> sets;
  for (size_t at = raw.find("\x1b]4;"); at != std::string::npos; at = raw.find("\x1b]4;", at + 1)) {
    size_t end = raw.find('\x07', at);
    if (end == std::string::npos) break;
    std::string set = raw.substr(at, end + 1 - at);
    if (!IsQuery(set)) sets.push_back(set);
  }
  return sets;
}

// Where the terminal's palette can be set, every step of a fade is one sequence
// with all the colours it changed, then a reset of the rendition that makes
// xterm repaint. From the standard palette the brightest components need 63
// steps; the 64th changes nothing.
TEST(Bbsad, EachFadeStepIsOnePaletteSequence) {
  Program program({.path = BBSAD_BIN,
                   .env = {{"NO_COLOR", ""}, {"TERM", "xterm-256color"}},
                   .answer_palette = true});
  ASSERT_TRUE(ReachKeyWait(program)) << program.Operator().Text();
  std::string raw = program.Operator().Raw();
  std::vector<std::string> sets = PaletteSets(raw);
  ASSERT_EQ(sets.size(), 2u * 63) << "the opening fade-out and the fade-in";
  EXPECT_EQ(Count(sets.front(), ";rgb:"), 16u) << sets.front();
  EXPECT_EQ(Count(sets.back(), ";rgb:"), 7u)
      << "the last step: the seven colours with a full component";
  for (size_t at = raw.find("\x1b]4;"); at != std::string::npos; at = raw.find("\x1b]4;", at + 1)) {
    size_t end = raw.find('\x07', at);
    if (IsQuery(raw.substr(at, end + 1 - at))) continue;
    ASSERT_EQ(raw.compare(end + 1, 3, "\x1b[m"), 0) << "a palette step without a repaint";
  }
  EXPECT_NE(program.Operator().Fg(22, 15), -1) << "cells keep indexed colours";
  program.SendOperator(" ");
  ASSERT_EQ(program.WaitExit(kShowMs), 0);
  EXPECT_EQ(PaletteSets(program.Operator().Raw()).size(), 4u * 63 + 1) << "and one to put it back";
  ExpectColoursAsBefore(program.Operator(), VtScreen::kXtermPalette, VtScreen::kXtermForeground,
                        VtScreen::kXtermBackground);
}

// The opening fade takes away what the terminal showed, as on the PC: its text
// stays in place and dims with the palette and its default colours, and goes
// only with the clear that follows.
TEST(Bbsad, OpeningFadeDimsTheTerminalsOwnText) {
  ProgramOptions options = FastOptions();
  options.answer_palette = true;
  Program program(options);
  VtScreen& screen = program.Operator();
  screen.Feed("user@host:~$ make ad\r\n");
  ASSERT_TRUE(program.WaitUntil([&] { return PaletteSets(screen.Raw()).size() >= 20; }, kShowMs));
  EXPECT_EQ(screen.RowText(1).substr(0, 20), "user@host:~$ make ad") << "still there mid-fade";
  // One level down a step: light grey (d0) and the dark background (10) dim together.
  EXPECT_NE(screen.Raw().find("\x1b]10;rgb:cf/cf/cf;rgb:0c/0c/0c\x07"), std::string::npos);
  ASSERT_TRUE(ReachKeyWait(program)) << screen.Text();
  const std::string& raw = screen.Raw();
  size_t black = raw.find("\x1b]10;rgb:00/00/00;rgb:00/00/00\x07");
  ASSERT_NE(black, std::string::npos) << "the defaults reach black";
  EXPECT_EQ(raw.find("\x1b]10;", black + 1), std::string::npos) << "and stay black";
  EXPECT_LE(Count(raw, "\x1b]10;"), 64u) << "at most one a fade step";
  EXPECT_EQ(screen.RowText(1), Row({})) << "gone with the clear";
  EXPECT_EQ(screen.RowText(15), Row({{2, Label("SysOp")}, {22, "Tavisham"}}));
  program.SendOperator(" ");
  ASSERT_EQ(program.WaitExit(kShowMs), 0);
  ExpectColoursAsBefore(screen, VtScreen::kXtermPalette, VtScreen::kXtermForeground,
                        VtScreen::kXtermBackground);
}

// Ended during the opening fade, the terminal's text is left as it was.
TEST(Bbsad, TerminateDuringTheOpeningFadeLeavesTheTerminalsText) {
  ProgramOptions options = FastOptions();
  options.answer_palette = true;
  Program program(options);
  VtScreen& screen = program.Operator();
  screen.Feed("user@host:~$ make ad\r\n");
  ASSERT_TRUE(program.WaitUntil([&] { return PaletteSets(screen.Raw()).size() >= 5; }, kShowMs));
  program.Signal(SIGTERM);
  EXPECT_EQ(program.WaitExit(kShowMs), 143);
  EXPECT_EQ(screen.RowText(1).substr(0, 20), "user@host:~$ make ad");
  ExpectColoursAsBefore(screen, VtScreen::kXtermPalette, VtScreen::kXtermForeground,
                        VtScreen::kXtermBackground);
  EXPECT_TRUE(screen.CursorVisible());
}

// A terminal with colours of the user's own (a red set by hand, dark text on a
// light background) gets exactly those back, and the banner's screen leaves no
// black behind: where it is black, the terminal's own background shows.
TEST(Bbsad, ALightTerminalGetsItsOwnColoursBack) {
  ProgramOptions options = FastOptions();
  options.answer_palette = true;
  Program program(options);
  VtScreen& screen = program.Operator();
  screen.SetPaletteEntry(1, 0xFF8800);
  screen.SetDefaultColours(0x1A1A1A, 0xFAF8F0);
  std::array<uint32_t, 16> palette;
  for (int i = 0; i < 16; ++i) palette[i] = screen.PaletteEntry(i);
  ASSERT_TRUE(ReachKeyWait(program)) << screen.Text();
  EXPECT_EQ(screen.Bg(40, 12), 0) << "black while the show runs";
  program.SendOperator(" ");
  ASSERT_EQ(program.WaitExit(kShowMs), 0);
  ExpectColoursAsBefore(screen, palette, 0x1A1A1A, 0xFAF8F0);
  EXPECT_NE(screen.Raw().find(";1;rgb:ff/88/00"), std::string::npos);
  const platform_test::VtermView& cells = screen;  // its Bg tells the default apart
  int painted = 0;
  for (int row = 1; row <= 25; ++row)
    for (int col = 1; col <= 80; ++col) painted += cells.Bg(col, row) != -2;
  EXPECT_EQ(painted, 0) << screen.Text();
  EXPECT_NE(screen.RowText(2).find("Velloranthemhaven BBS"), std::string::npos)
      << "the banner stays";
}

TEST(Bbsad, CtrlCAtTheKeyWaitEndsWithCode255AndLeavesTheAdvertisement) {
  Program program(FastOptions());
  ASSERT_TRUE(ReachKeyWait(program)) << program.Operator().Text();
  program.SendOperator("\x03");
  ASSERT_EQ(program.WaitExit(kShowMs), 255);
  VtScreen& screen = program.Operator();
  // The caret and C land at the cursor, just after the last separator.
  EXPECT_EQ(screen.RowText(24), Row({{3, kLastLine.substr(0, 71) + "^CI!"}}));
  EXPECT_EQ(screen.RowText(15), Row({{2, Label("SysOp")}, {22, "Tavisham"}}));
  EXPECT_TRUE(screen.CursorVisible());  // the terminal gets its cursor back
}

TEST(Bbsad, TerminateMidShowPutsTheTerminalBack) {
  Program program(FastOptions());
  ASSERT_TRUE(program.WaitForText(program.Operator(), "Tavisham", kShowMs));
  program.Signal(SIGTERM);
  EXPECT_EQ(program.WaitExit(kShowMs), 143);
  EXPECT_TRUE(program.Operator().CursorVisible());
  EXPECT_TRUE(program.Operator().Contains("Tavisham"));  // what was shown stays
}

TEST(Bbsad, HangUpAtTheKeyWaitEndsTheProgram) {
  Program program(FastOptions());
  ASSERT_TRUE(ReachKeyWait(program));
  program.CloseOperator();
  EXPECT_EQ(program.WaitExit(10000), 129);
}

// A pty on standard input and output that is not the session's controlling terminal
// (as some launchers hand it over) is still the screen the show is drawn on.
TEST(Bbsad, DrawsOnAStandardTerminalThatIsNotTheControllingOne) {
  Pty terminal = OpenPty();
  ProgramOptions options = FastOptions();
  options.operator_terminal = false;
  options.stdin_fd = options.stdout_fd = options.stderr_fd = terminal.slave;
  Program program(options);
  program.AttachCaller(terminal);
  ASSERT_TRUE(program.WaitForText(program.Caller(), "Tavisham", kShowMs))
      << program.Caller().Text();
  ASSERT_TRUE(program.WaitForText(program.Caller(), "VIII", kShowMs));
  program.Pump(500);
  program.SendCaller(" ");
  EXPECT_EQ(program.WaitExit(kShowMs), 0);
  EXPECT_TRUE(program.Caller().Contains("Velloranthemhaven BBS"));
}

// Such a terminal sends no SIGHUP when it hangs up: the lost terminal itself ends the wait.
TEST(Bbsad, HangUpOfAStandardTerminalAtTheKeyWaitEndsTheProgram) {
  Pty terminal = OpenPty();
  ProgramOptions options = FastOptions();
  options.operator_terminal = false;
  options.stdin_fd = options.stdout_fd = options.stderr_fd = terminal.slave;
  Program program(options);
  program.AttachCaller(terminal);
  ASSERT_TRUE(program.WaitForText(program.Caller(), "VIII", kShowMs)) << program.Caller().Text();
  program.Pump(500);
  program.CloseCaller();
  EXPECT_EQ(program.WaitExit(10000), 129);
}

}  // namespace
}  // namespace e2e

namespace e2e {
namespace {

// With no terminal at all, a key piped in still ends the show, quietly; an input
// that has ended (or /dev/null) cannot bring one, so the show says why on
// standard error and ends with 1 instead of waiting forever.
TEST(Bbsad, WithoutATerminalAPipedKeyEndsTheShow) {
  struct Case {
    const char* what;
    bool dev_null;
    std::string input;
    int code;
    const char* said;
  };
  const char* kNoTerminal = "bbsad: no terminal to show the advertisement on, and ";
  for (const Case& c :
       {Case{"a key", false, "x", 0, ""}, Case{"an empty pipe", false, "", 1, kNoTerminal},
        Case{"/dev/null", true, "", 1, kNoTerminal}}) {
    int in[2], err[2];
    ASSERT_EQ(pipe(in), 0);
    ASSERT_EQ(pipe(err), 0);
    ProgramOptions options = FastOptions();
    options.operator_terminal = false;
    options.stdin_fd = c.dev_null ? -1 : in[0];
    options.stderr_fd = err[1];
    Program program(options);
    close(in[0]);
    close(err[1]);
    ASSERT_EQ(write(in[1], c.input.data(), c.input.size()), static_cast<ssize_t>(c.input.size()));
    close(in[1]);
    EXPECT_EQ(program.WaitExit(kShowMs), c.code) << c.what;
    std::string said;
    char buf[512];
    for (ssize_t n; (n = read(err[0], buf, sizeof buf)) > 0;) said.append(buf, n);
    close(err[0]);
    if (*c.said)
      EXPECT_EQ(said.rfind(c.said, 0), 0u) << c.what << ": " << said;
    else
      EXPECT_EQ(said, "") << c.what;
  }
}

}  // namespace
}  // namespace e2e
