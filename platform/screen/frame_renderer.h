#pragma once
// Turns the video memory into the bytes that make a terminal show it. A pure
// function of (what the terminal shows, what it should show): the pen remembers
// the real terminal's cursor and rendition, -1 where unknown, so unchanged cells
// and colours cost nothing and short moves (CR, LF, BS) win over addressing.
#include <cstdint>
#include <string>

#include "platform/screen/screen_cells.h"
#include "platform/screen/text_colours.h"

namespace platform {

enum class ColourMode {
  kPc16,        // the 16 PC colours as the terminal's indexed colours
  kMonochrome,  // normal, bright, reverse and underline, as a monochrome adapter
  kTrueColour,  // 24-bit colours taken from the DAC
};

struct FrameStyle {
  ColourMode mode = ColourMode::kPc16;
  TextColours colours{};  // used in kTrueColour only
  // The terminal's size. On fewer than 25 rows, row 25 (the status bar) shows
  // on the terminal's last row and the rows from there on down are dropped,
  // unless row 25 is blank and the row it would hide is not (see BarRowShown).
  int rows = kRows;
  int columns = kColumns;
  // The terminal takes DECSCUSR for the cursor's shape (the Linux console has
  // sequences of its own, and its cursor already is the PC's underline).
  bool cursor_shapes = true;
  // What stays on the terminal after the end: a black background is the
  // terminal's own, so a light terminal is not left painted black.
  bool black_as_default = false;
};

// DECSCUSR shapes: a blinking underline or block, as the PC's cursor blinks;
// 0 is the terminal's own shape.
inline constexpr int kTerminalCursorShape = 0;
inline constexpr int kBlinkingBlockCursor = 1;
inline constexpr int kBlinkingUnderlineCursor = 3;

// What the real terminal is known to hold; -1 means unknown.
struct TerminalPen {
  TerminalRow row{-1};
  TerminalColumn column{-1};
  int cursor_visible = -1;
  int cursor_shape = -1;  // the DECSCUSR shape last sent
  int fg = -1;            // kPc16: PC colour; kTrueColour: 0xRRGGBB
  int bg = -1;
  int blink = -1;
  int bold = -1;
  int underline = -1;
  int reverse = -1;
  // How the cells on the terminal were painted, so a palette change repaints.
  int painted_mode = -1;
  int painted_bar_shown = -1;  // which screen row the last terminal row shows
  int painted_black_as_default = -1;
  TextColours painted_colours{};

  // Forget the rendition (after a reset or a write that went astray).
  void ForgetRendition() { fg = bg = blink = bold = underline = reverse = -1; }
  void ForgetAll() {
    ForgetRendition();
    row = TerminalRow(-1);
    column = TerminalColumn(-1);
    cursor_visible = cursor_shape = painted_mode = painted_bar_shown = -1;
    painted_black_as_default = -1;
  }
};

// A blank glyph on black: the cell shows nothing.
bool EmptyCell(const Cell& cell);
// On a terminal of fewer than 25 rows, whether its last row shows row 25 (the
// status bar) rather than the screen row of its own number: yes, unless row 25
// is blank and that row is not (the advertisement's last line on 80x24).
bool BarRowShown(const ScreenCells& cells, int terminalRows);
// The terminal row that shows a screen row, 0 when it is not shown.
TerminalRow TerminalRowOf(ScreenRow screenRow, int terminalRows, bool barShown = true);
// The terminal column that shows a screen column: the same number.
constexpr TerminalColumn TerminalColumnOf(ScreenColumn column) {
  return TerminalColumn(column.value);
}

// Bytes that bring the terminal from `previous` (nullptr: unknown, paint all) to
// `next`, including the cursor's place and visibility. Updates the pen.
std::string RenderFrame(const ScreenCells* previous, const ScreenCells& next,
                        const FrameStyle& style, TerminalPen& pen);

}  // namespace platform
