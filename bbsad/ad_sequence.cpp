#include "bbsad/ad_sequence.h"

#include <utility>

#include "bbsad/ad_image.h"
#include "bbsad/ad_state.h"
#include "bbsad/hangup_check.h"
#include "bbsad/palette.h"
#include "bbsad/screen_image.h"
#include "platform/process/process_exit.h"
#include "platform/process/waits.h"
#include "platform/screen/local_console.h"
#include "platform/screen/screen_cells.h"
#include "platform/terminal/bios.h"
#include "platform/terminal/input_wait.h"
#include "platform/terminal/terminal_display.h"
#include "platform/terminal/terminal_keyboard.h"

namespace bbsad {
namespace {

using platform::ScreenColumn;
using platform::ScreenRow;

constexpr ScreenRow kLastLineRow(24);
constexpr ScreenColumn kLastLineColumn(3);
// The slogans rise in this column from the bottom row.
constexpr ScreenColumn kSloganColumn(3);
constexpr uint8_t kSeparator = 0xF9;
constexpr uint8_t kBlink = 0x80;
constexpr int kBreakExitCode = 255;

constexpr std::string_view kLastLineStart =
    "\x99 Still reading!? ... call Velloranthemhaven NOW at ";

// How a digit is written; a zero as N (nulla), since the numerals have none.
constexpr std::string_view kRomanDigits[10] = {"N", "I",  "II",  "III",  "IV",
                                               "V", "VI", "VII", "VIII", "IX"};

constexpr Particular kParticulars[] = {
    {ScreenRow(15), "Tavisham", 9, ScreenColumn(70), ScreenColumn(22)},
    {ScreenRow(16), kTelephoneNumber, 11, ScreenColumn(66), ScreenColumn(22)},
    {ScreenRow(17), "PROLiNK 1414LE", 9, ScreenColumn(65), ScreenColumn(22)},
    {ScreenRow(18), "14400 bps V.42 bis", 11, ScreenColumn(62), ScreenColumn(22)},
    {ScreenRow(19), "1x420 MB IDE Harddisk ", 9, ScreenColumn(59), ScreenColumn(22)},
    {ScreenRow(19), " 1xDouble Speed CD-ROM", 9, ScreenColumn(59), ScreenColumn(44)},
    {ScreenRow(20), "24 Hours a Day 7 Days a Week", 11, ScreenColumn(52), ScreenColumn(22)},
};

constexpr Slogan kSlogans[] = {
    {ScreenRow(21), 10, "\x99 Nice ANSi graphics ... Drop in and take a l\x94\x94k today!"},
    {ScreenRow(22), 14, "\x99 Distribution Site and Software Support for QORVA"},
    {ScreenRow(23), 10, "\x99 Great doorgames ... Join in the fun and compete with other users!"},
};

std::string LocalDigits() {
  std::string digits;
  for (char c : kTelephoneNumber.substr(5))
    if (c >= '0' && c <= '9') digits += c;
  return digits;
}

// Ctrl-C with break checking on: "^C" and a line break at the cursor, code 255.
void EndIfBreakPending() {
  if (!platform::LocalKeyboard().BreakPending()) return;
  platform::LocalConsole& console = platform::Console();
  console.WriteText("^C");
  console.WriteLineEnd();
  platform::EndProcess(kBreakExitCode);
}

// A break ends the show at a write or a key read only; clearing and placing
// the cursor go on, so a break during a slide's pause lands after its erase.
void Write(std::string_view text) {
  EndIfBreakPending();
  platform::Console().WriteText(text);
}

// The window is the whole screen: its places are the screen's.
void GotoScreenPlace(ScreenColumn column, ScreenRow row) {
  platform::Console().GotoXY(platform::WindowColumn(column.value), platform::WindowRow(row.value));
}

void WriteAt(ScreenColumn column, ScreenRow row, std::string_view text) {
  GotoScreenPlace(column, row);
  Write(text);
}

void Pause(platform::Milliseconds pause) {
  EndIfHungUp();
  platform::Delay(pause);
  EndIfHungUp();
}

// One slide: the text shown at each step from start down to stop+1, for the
// pause, then erased with the rest of the row; passes times over. A step is a
// column on row `fixed` (across) or a row in column `fixed` (up).
void Slide(bool across, int fixed, int start, int stop, int16_t passes, int16_t pauseMs,
           std::string text) {
  if (text.size() > 255) text.resize(255);
  platform::LocalConsole& console = platform::Console();
  for (int pass = 0; pass < passes; ++pass) {
    for (int step = start; step > stop; --step) {
      ScreenColumn x(across ? step : fixed);
      ScreenRow y(across ? fixed : step);
      GotoScreenPlace(x, y);
      Write(text);
      Pause(platform::Milliseconds(pauseMs));
      GotoScreenPlace(x, y);
      console.ClearToEndOfRow();
    }
  }
}

}  // namespace

void StartConsole() {
  // Where the palette fades, the opening fade takes away what the terminal showed.
  platform::KeepTerminalTextAtStart();
  platform::StartDisplay();
  // The show keeps its rhythm on a slow terminal: steps it cannot take yet are left out.
  platform::DropFramesWhenBehind();
  platform::LocalKeyboard().SetBreakCheck(true);
  platform::Keyboard& keyboard = platform::LocalKeyboard();
  TheAd().keyboard_with_input = keyboard.PollFd() >= 0 ? &keyboard : nullptr;
  WatchForHangup();
  platform::LocalConsole& console = platform::Console();
  // Taken before the window is set, which homes the cursor.
  const platform::ScreenCells& screen = platform::VideoMemory();
  platform::TextAttribute attr(screen.At(screen.cursor_column, screen.cursor_row).attr & 0x7F);
  // The stand-in has only the text modes 3 and 7, so there is no mode to leave.
  console.SetWindow(platform::kFirstColumn, platform::kFirstRow, platform::kLastColumn,
                    platform::kLastRow);
  console.SetTextAttr(attr);
}

void ShowParticulars() {
  for (const Particular& p : Particulars()) {
    platform::Console().SetForeground(p.colour);
    SlideLeft(p.final_column, p.start_column, p.row, 1, 10, std::string(p.text));
    WriteAt(p.final_column, p.row, p.text);
  }
}

void ShowSlogans() {
  for (const Slogan& s : Slogans()) {
    platform::Console().SetForeground(s.colour);
    SlideUp(kSloganColumn, platform::kLastRow, s.final_row, 1, 30, std::string(s.text));
    WriteAt(kSloganColumn, s.final_row, s.text);
  }
}

void ShowLastLine() {
  platform::Console().SetForeground(14);
  WriteAt(kLastLineColumn, kLastLineRow, LastLine());
  platform::Console().SetForeground(12 | kBlink);
  for (ScreenColumn column : SeparatorColumns()) {
    WriteAt(column, kLastLineRow, std::string(1, static_cast<char>(kSeparator)));
    Pause(platform::Milliseconds(20));
  }
}

void WaitForKey() {
  platform::Keyboard& keyboard = platform::LocalKeyboard();
  // Whatever a slow terminal has not taken yet is shown before the wait.
  platform::FlushDisplay();
  for (;;) {
    EndIfBreakPending();
    if (keyboard.KeyPressed()) break;
    EndIfHungUp();
    // Keys piped in have ended: none can come, so the wait would be forever.
    if (&keyboard == TheAd().keyboard_with_input && keyboard.PollFd() < 0) EndWithoutKey();
    platform::WaitForInput(platform::Milliseconds(1000));
  }
  EndIfBreakPending();
  // An extended key's scan code goes with it.
  if (keyboard.ReadKey() == 0 && keyboard.KeyPressed()) keyboard.ReadKey();
}

void ShowBanner() {
  platform::LocalConsole& console = platform::Console();
  console.SetForeground(9);
  WriteAt(ScreenColumn(15), ScreenRow(2),
          "\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xCD\xCD\xCD\xCD\xCD\xCD Velloranthemhaven BBS "
          "\xCD\xCD\xCD\xCD\xCD\xCD\xC4\xC4\xC4\xC4\xC4\xC4\xC4");
  console.SetForeground(10);
  WriteAt(ScreenColumn(15), ScreenRow(3),
          std::string(18, ' ') + std::string(kTelephoneNumber) + std::string(18, ' '));
  console.SetForeground(1);
  WriteAt(ScreenColumn(14), ScreenRow(2), "\xC4\xC4");
  WriteAt(ScreenColumn(62), ScreenRow(2), "\xC4\xC4");
  console.SetForeground(14);
  WriteAt(ScreenColumn(29), ScreenRow(2), "Velloranthemhaven BBS");
}

void SlideLeft(ScreenColumn finalColumn, ScreenColumn startColumn, ScreenRow row, int16_t passes,
               int16_t pauseMs, std::string text) {
  Slide(true, row.value, startColumn.value, finalColumn.value, passes, pauseMs, std::move(text));
}

void SlideUp(ScreenColumn column, ScreenRow startRow, ScreenRow finalRow, int16_t passes,
             int16_t pauseMs, std::string text) {
  Slide(false, column.value, startRow.value, finalRow.value, passes, pauseMs, std::move(text));
}

std::span<const Particular> Particulars() {
  return kParticulars;
}

std::span<const Slogan> Slogans() {
  return kSlogans;
}

std::string LastLine() {
  std::string line(kLastLineStart);
  std::string digits = LocalDigits();
  for (size_t i = 0; i < digits.size(); ++i) {
    if (i > 0) line += static_cast<char>(kSeparator);
    line += kRomanDigits[digits[i] - '0'];
  }
  return line + "!";
}

std::vector<ScreenColumn> SeparatorColumns() {
  std::vector<ScreenColumn> columns;
  std::string line = LastLine();
  for (size_t i = kLastLineStart.size(); i < line.size(); ++i)
    if (static_cast<uint8_t>(line[i]) == kSeparator)
      columns.push_back(kLastLineColumn + static_cast<int>(i));
  return columns;
}

void RunAdvertisement() {
  StartConsole();
  platform::SetCursorShape(0x10, 0x00);
  platform::LocalConsole& console = platform::Console();

  SavePalette();
  FadeOut();
  console.ClearWindow();
  platform::CoverTerminalText();
  SetBlackPalette();
  UnpackScreenImage(AdImage, 1 * platform::kColumns + 1, kAdImageLength);
  FadeIn();

  ShowParticulars();
  ShowSlogans();
  ShowLastLine();
  WaitForKey();

  FadeOut();
  SetBlackPalette();
  console.ClearWindow();
  ShowBanner();
  FadeIn();

  platform::SetCursorShape(0x06, 0x07);
  console.SetWindow(platform::kFirstColumn, platform::ScreenRow(4), platform::kLastColumn,
                    platform::kLastRow);
  console.SetForeground(7);
  console.ClearWindow();
  platform::EndProcess(0);
}

}  // namespace bbsad
