#include "platform/screen/frame_renderer.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/screen/cp437.h"

namespace platform {
namespace {

// A cell's look on the terminal. Colours: PC colour (kPc16), 0xRRGGBB
// (kTrueColour) or kDefaultColour (monochrome: the terminal's own).
constexpr int kDefaultColour = -2;

struct Rendition {
  int fg = kDefaultColour;
  int bg = kDefaultColour;
  int blink = 0;
  int bold = 0;
  int underline = 0;
  int reverse = 0;
};

// Characters that put no ink in their cell.
bool BlankGlyph(uint8_t ch) {
  return ch == ' ' || ch == 0 || ch == 0xFF;
}

int PackRgb(const Rgb& c) {
  return (c.red << 16) | (c.green << 8) | c.blue;
}

// What a monochrome adapter made of an attribute: black on black hides the
// glyph, black on light grey is reverse, blue foreground is underlined.
Rendition ResolveMonochrome(TextAttribute attribute, bool& invisible) {
  const uint8_t attr = attribute.value;
  Rendition r;
  int masked = attr & 0x77;
  invisible = masked == 0x00;
  if (invisible) return r;
  r.reverse = masked == 0x70;
  r.underline = !r.reverse && (attr & 0x07) == 0x01;
  r.bold = (attr & 0x08) != 0;
  r.blink = (attr & 0x80) != 0;
  return r;
}

Rendition Resolve(TextAttribute attribute, const FrameStyle& style, bool& invisible) {
  invisible = false;
  if (style.mode == ColourMode::kMonochrome) return ResolveMonochrome(attribute, invisible);
  const uint8_t attr = attribute.value;
  Rendition r;
  int fg = attr & 0x0F;
  int bg = (attr >> 4) & 0x07;
  r.blink = (attr & 0x80) != 0;
  if (style.mode == ColourMode::kTrueColour) {
    r.fg = PackRgb(style.colours[fg]);
    r.bg = PackRgb(style.colours[bg]);
  } else {
    r.fg = fg;
    r.bg = bg;
  }
  if (style.black_as_default && bg == 0) {
    r.bg = kDefaultColour;
    // Black on black showed nothing; on a light background it would.
    invisible = fg == 0;
    if (invisible) r.fg = kDefaultColour;
  }
  return r;
}

std::string ColourParam(int colour, bool foreground, ColourMode mode) {
  if (colour == kDefaultColour) return foreground ? "39" : "49";
  if (mode == ColourMode::kTrueColour) {
    return std::string(foreground ? "38;2;" : "48;2;") + std::to_string((colour >> 16) & 0xFF) +
           ";" + std::to_string((colour >> 8) & 0xFF) + ";" + std::to_string(colour & 0xFF);
  }
  int ansi = TerminalColourIndex(colour) & 7;
  if (!foreground) return std::to_string(40 + ansi);
  return std::to_string(((colour & 8) ? 90 : 30) + ansi);
}

// False after anything that leaves the terminal's rendition in doubt.
bool RenditionKnown(const TerminalPen& pen) {
  return pen.fg != -1 && pen.bg != -1 && pen.blink != -1 && pen.bold != -1 && pen.underline != -1 &&
         pen.reverse != -1;
}

bool PenRenditionIs(const TerminalPen& pen, const Rendition& r) {
  return pen.fg == r.fg && pen.bg == r.bg && pen.blink == r.blink && pen.bold == r.bold &&
         pen.underline == r.underline && pen.reverse == r.reverse;
}

void AddParam(std::string& params, const std::string& p) {
  if (!params.empty()) params += ';';
  params += p;
}

// The shorter of changing only what differs and starting over from a reset.
std::string SetRendition(TerminalPen& pen, const Rendition& r, ColourMode mode) {
  if (RenditionKnown(pen) && PenRenditionIs(pen, r)) return "";
  std::string reset = "0";
  if (r.bold) reset += ";1";
  if (r.underline) reset += ";4";
  if (r.blink) reset += ";5";
  if (r.reverse) reset += ";7";
  if (r.fg != kDefaultColour) reset += ";" + ColourParam(r.fg, true, mode);
  if (r.bg != kDefaultColour) reset += ";" + ColourParam(r.bg, false, mode);
  std::string best = reset;
  if (RenditionKnown(pen)) {
    std::string delta;
    if (pen.bold != r.bold) AddParam(delta, r.bold ? "1" : "22");
    if (pen.underline != r.underline) AddParam(delta, r.underline ? "4" : "24");
    if (pen.blink != r.blink) AddParam(delta, r.blink ? "5" : "25");
    if (pen.reverse != r.reverse) AddParam(delta, r.reverse ? "7" : "27");
    if (pen.fg != r.fg) AddParam(delta, ColourParam(r.fg, true, mode));
    if (pen.bg != r.bg) AddParam(delta, ColourParam(r.bg, false, mode));
    if (delta.size() <= best.size()) best = delta;
  }
  pen.fg = r.fg;
  pen.bg = r.bg;
  pen.blink = r.blink;
  pen.bold = r.bold;
  pen.underline = r.underline;
  pen.reverse = r.reverse;
  if (best == "0") return "\x1b[m";
  return "\x1b[" + best + "m";
}

std::string Csi(int n, char final) {
  std::string out = "\x1b[";
  if (n != 1) out += std::to_string(n);
  out += final;
  return out;
}

std::string Shortest(std::initializer_list<std::string> options) {
  const std::string* best = options.begin();
  for (const std::string& o : options)
    if (o.size() < best->size()) best = &o;
  return *best;
}

std::string Horizontal(int from, int to) {
  if (from == to) return "";
  if (to == 1) return "\r";
  if (to < from) {
    return Shortest({std::string(from - to, '\b'), Csi(from - to, 'D'), "\r" + Csi(to - 1, 'C')});
  }
  return Csi(to - from, 'C');
}

std::string Address(TerminalRow row, TerminalColumn column) {
  if (row.value == 1 && column.value == 1) return "\x1b[H";
  if (column.value == 1) return "\x1b[" + std::to_string(row.value) + "H";
  return "\x1b[" + std::to_string(row.value) + ";" + std::to_string(column.value) + "H";
}

// The cheapest way from the pen to (row, column); addressing when the pen is lost.
std::string Move(const TerminalPen& pen, TerminalRow row, TerminalColumn to) {
  if (pen.row == row && pen.column == to) return "";
  std::string address = Address(row, to);
  if (pen.row.value < 1) return address;
  std::string relative;
  int column = to.value;
  int from = pen.column.value;
  if (from < 1) {  // wrap pending after the last column: only CR is sure
    relative += '\r';
    from = 1;
  }
  if (column == 1 && from != 1) {  // CR LF reads better than LF CR, same cost
    relative += '\r';
    from = 1;
  }
  if (row > pen.row) {
    int down = row - pen.row;
    relative += Shortest({std::string(down, '\n'), Csi(down, 'B')});
  } else if (row < pen.row) {
    relative += Csi(pen.row - row, 'A');
  }
  relative += Horizontal(from, column);
  return relative.size() < address.size() ? relative : address;
}

class FramePainter {
 public:
  FramePainter(const ScreenCells* previous, const ScreenCells& next, const FrameStyle& style,
               TerminalPen& pen)
      : previous_(previous), next_(next), style_(style), pen_(pen) {
    terminal_rows_ = style.rows > 0 ? style.rows : kRows;
    terminal_columns_ = style.columns > 0 ? style.columns : kColumns;
    columns_ = terminal_columns_ < kColumns ? terminal_columns_ : kColumns;
    bool restyled = pen.painted_mode != static_cast<int>(style.mode) ||
                    pen.painted_black_as_default != int{style.black_as_default};
    repaint_all_ = previous == nullptr || restyled;
    if (restyled) pen.ForgetRendition();
    bar_shown_ = BarRowShown(next, terminal_rows_);
    // The last row now shows another screen row: all of it is new.
    last_row_moved_ = terminal_rows_ < kRows && pen.painted_bar_shown != int{bar_shown_};
    colours_changed_ =
        style.mode == ColourMode::kTrueColour && style.colours != pen.painted_colours;
  }

  std::string Paint() {
    bool cursor_shown = CursorShown();
    if (!cursor_shown && pen_.cursor_visible != 0) {
      out_ += "\x1b[?25l";
      pen_.cursor_visible = 0;
    }
    std::vector<Spot> spots = ChangedSpots();
    // In 24-bit colour a fade step recolours cells of a few colours scattered
    // over the screen: one colour code for each colour, not one for each run.
    if (style_.mode == ColourMode::kTrueColour) SortByColour(spots);
    for (const Spot& spot : spots) PaintCell(spot.column, spot.row, spot.terminal_row);
    if (cursor_shown) {
      TerminalRow row = RowOnTerminal(next_.cursor_row);
      TerminalColumn column = TerminalColumnOf(next_.cursor_column);
      out_ += Move(pen_, row, column);
      pen_.row = row;
      pen_.column = column;
      int shape = CursorShape();
      if (style_.cursor_shapes && pen_.cursor_shape != shape) {
        out_ += "\x1b[" + std::to_string(shape) + " q";
        pen_.cursor_shape = shape;
      }
      if (pen_.cursor_visible != 1) {
        out_ += "\x1b[?25h";
        pen_.cursor_visible = 1;
      }
    }
    pen_.painted_mode = static_cast<int>(style_.mode);
    pen_.painted_colours = style_.colours;
    pen_.painted_bar_shown = bar_shown_;
    pen_.painted_black_as_default = style_.black_as_default;
    return out_;
  }

 private:
  struct Spot {
    ScreenColumn column;
    ScreenRow row;
    TerminalRow terminal_row;
    Rendition look;  // a blank's foreground and blink count for nothing
    bool blank;
  };

  std::vector<Spot> ChangedSpots() const {
    std::vector<Spot> spots;
    for (ScreenRow row = kFirstRow; row <= kLastRow; ++row) {
      TerminalRow terminal_row = RowOnTerminal(row);
      if (terminal_row.value == 0) continue;
      bool moved = last_row_moved_ && terminal_row.value == terminal_rows_;
      if (!moved && RowSame(row)) continue;
      for (ScreenColumn column = kFirstColumn; column.value <= columns_; ++column) {
        if (!moved && !Changed(column, row)) continue;
        const Cell& cell = next_.At(column, row);
        Spot spot{column, row, terminal_row, {}, BlankGlyph(cell.ch)};
        Glyph(cell, spot.look);
        spots.push_back(spot);
      }
    }
    return spots;
  }

  // A row whose cells are as painted, in colours as painted, has nothing to
  // paint: one comparison instead of one a cell, as most frames change a few.
  bool RowSame(ScreenRow row) const {
    static_assert(sizeof(Cell) == 2, "cells compared as bytes");
    if (repaint_all_ || colours_changed_) return false;
    const Cell* was = &previous_->At(kFirstColumn, row);
    const Cell* now = &next_.At(kFirstColumn, row);
    return std::memcmp(was, now, sizeof(Cell) * kColumns) == 0;
  }

  // Groups the cells by how they look, in screen order within a group; the
  // pen's own look first, blanks with the first group of their background.
  void SortByColour(std::vector<Spot>& spots) const {
    std::vector<Rendition> order;
    if (RenditionKnown(pen_))
      order.push_back(
          Rendition{pen_.fg, pen_.bg, pen_.blink, pen_.bold, pen_.underline, pen_.reverse});
    auto rank = [&order](const Spot& spot) {
      for (size_t i = 0; i < order.size(); ++i) {
        const Rendition& r = order[i];
        if (r.bg != spot.look.bg) continue;
        if (spot.blank || (r.fg == spot.look.fg && r.blink == spot.look.blink)) return i;
      }
      return order.size();
    };
    for (const Spot& spot : spots)
      if (!spot.blank && rank(spot) == order.size()) order.push_back(spot.look);
    for (const Spot& spot : spots)
      if (spot.blank && rank(spot) == order.size()) order.push_back(spot.look);
    std::stable_sort(spots.begin(), spots.end(),
                     [&rank](const Spot& a, const Spot& b) { return rank(a) < rank(b); });
  }

  TerminalRow RowOnTerminal(ScreenRow screenRow) const {
    return TerminalRowOf(screenRow, terminal_rows_, bar_shown_);
  }

  bool CursorShown() const {
    return next_.CursorVisible() && next_.cursor_row >= kFirstRow && next_.cursor_row <= kLastRow &&
           next_.cursor_column >= kFirstColumn && next_.cursor_column.value <= columns_ &&
           RowOnTerminal(next_.cursor_row).value != 0;
  }

  // Scan lines 6-7 of the character cell are the underline; other shown
  // shapes reach higher up and look like a block.
  int CursorShape() const {
    bool underline = next_.cursor_start == 0x06 || next_.cursor_start == 0x07;
    return underline ? kBlinkingUnderlineCursor : kBlinkingBlockCursor;
  }

  bool ColourChanged(int colour) const {
    return style_.colours[colour] != pen_.painted_colours[colour];
  }

  // A palette change repaints only what a person can see change: a blank
  // cell's foreground shows nowhere.
  bool Changed(ScreenColumn column, ScreenRow row) const {
    if (repaint_all_) return true;
    const Cell& now = next_.At(column, row);
    if (previous_->At(column, row) != now) return true;
    if (style_.mode != ColourMode::kTrueColour) return false;
    if (ColourChanged((now.attr >> 4) & 0x07)) return true;
    return !BlankGlyph(now.ch) && ColourChanged(now.attr & 0x0F);
  }

  // A blank shows only its background: it takes the pen's foreground and
  // blink as they are, which saves colour codes between words.
  void GiveBlankPenForeground(const Cell& cell, Rendition& r) const {
    if (style_.mode == ColourMode::kMonochrome || !BlankGlyph(cell.ch) || !RenditionKnown(pen_))
      return;
    r.fg = pen_.fg;
    r.blink = pen_.blink;
  }

  std::string_view Glyph(const Cell& cell, Rendition& r) const {
    bool invisible = false;
    r = Resolve(TextAttribute(cell.attr), style_, invisible);
    return invisible ? std::string_view(" ") : Cp437Utf8(cell.ch);
  }

  // Writing the unchanged cells in between can be shorter than a move.
  bool RewriteGap(ScreenColumn column, ScreenRow row, const std::string& move) {
    if (pen_.column.value < 1 || pen_.column >= TerminalColumnOf(column) || !RenditionKnown(pen_))
      return false;
    std::string gap;
    for (ScreenColumn c(pen_.column.value); c < column; ++c) {
      Rendition r;
      const Cell& cell = next_.At(c, row);
      std::string_view glyph = Glyph(cell, r);
      GiveBlankPenForeground(cell, r);
      if (!PenRenditionIs(pen_, r)) return false;
      gap += glyph;
      if (gap.size() >= move.size()) return false;
    }
    out_ += gap;
    return true;
  }

  void PaintCell(ScreenColumn column, ScreenRow row, TerminalRow terminal_row) {
    std::string move = Move(pen_, terminal_row, TerminalColumnOf(column));
    if (!move.empty() && !(pen_.row == terminal_row && RewriteGap(column, row, move))) out_ += move;
    pen_.row = terminal_row;
    Rendition r;
    const Cell& cell = next_.At(column, row);
    std::string_view glyph = Glyph(cell, r);
    GiveBlankPenForeground(cell, r);
    out_ += SetRendition(pen_, r, style_.mode);
    out_ += glyph;
    // After the last column the terminal holds its wrap: the column is not sure.
    pen_.column =
        column.value == terminal_columns_ ? TerminalColumn(-1) : TerminalColumnOf(column) + 1;
  }

  const ScreenCells* previous_;
  const ScreenCells& next_;
  const FrameStyle& style_;
  TerminalPen& pen_;
  int terminal_rows_ = kRows;
  int terminal_columns_ = kColumns;
  int columns_ = kColumns;
  bool repaint_all_ = true;
  bool bar_shown_ = true;
  bool last_row_moved_ = false;
  bool colours_changed_ = false;
  std::string out_;
};

}  // namespace

bool EmptyCell(const Cell& cell) {
  return BlankGlyph(cell.ch) && (cell.attr & 0x70) == 0;
}

bool BarRowShown(const ScreenCells& cells, int terminalRows) {
  if (terminalRows <= 0 || terminalRows >= kRows) return true;
  auto blank = [&cells](ScreenRow row) {
    for (ScreenColumn column = kFirstColumn; column <= kLastColumn; ++column) {
      if (!EmptyCell(cells.At(column, row))) return false;
    }
    return true;
  };
  return !blank(kLastRow) || blank(ScreenRow(terminalRows));
}

TerminalRow TerminalRowOf(ScreenRow screenRow, int terminalRows, bool barShown) {
  int row = screenRow.value;
  if (row < 1 || row > kRows) return TerminalRow(0);
  if (terminalRows <= 0 || terminalRows >= kRows) return TerminalRow(row);
  if (row == kRows && barShown) return TerminalRow(terminalRows);
  if (row == terminalRows && !barShown) return TerminalRow(terminalRows);
  return TerminalRow(row < terminalRows ? row : 0);
}

std::string RenderFrame(const ScreenCells* previous, const ScreenCells& next,
                        const FrameStyle& style, TerminalPen& pen) {
  return FramePainter(previous, next, style, pen).Paint();
}

}  // namespace platform
