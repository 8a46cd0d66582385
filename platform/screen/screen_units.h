#pragma once
// Places on the PC screen and on the operator's terminal, and the attribute byte,
// each a type of its own,
// so that a row passed as a column, a screen row as a terminal row or a cell
// number as either does not compile. Columns and rows count from 1, whole screen;
// a cell index counts cells row by row from 0 at the top left.
#include <cstdint>
#include <ostream>

#include "platform/process/unit.h"

namespace platform {

struct ScreenColumnTag : PlaceTag {};
struct ScreenRowTag : PlaceTag {};
struct TerminalRowTag : PlaceTag {};
struct TerminalColumnTag : PlaceTag {};
struct WindowColumnTag : PlaceTag {};
struct WindowRowTag : PlaceTag {};
struct CellIndexTag : PlaceTag {};
struct TextAttributeTag : LabelTag {};

using ScreenColumn = Unit<ScreenColumnTag, int>;
using ScreenRow = Unit<ScreenRowTag, int>;
// A row of the operator's terminal; 0 where a screen row is not shown there.
using TerminalRow = Unit<TerminalRowTag, int>;
// A column of the operator's terminal, from 1.
using TerminalColumn = Unit<TerminalColumnTag, int>;
// The local console's cursor, counted from 1 at the window's top left corner.
using WindowColumn = Unit<WindowColumnTag, int>;
using WindowRow = Unit<WindowRowTag, int>;
using CellIndex = Unit<CellIndexTag, int>;
// A cell's colours as the PC keeps them: blink, background (3 bits), bright, foreground.
using TextAttribute = Unit<TextAttributeTag, uint8_t>;

// For test failures and messages.
inline std::ostream& operator<<(std::ostream& out, ScreenColumn c) {
  return out << "column " << c.value;
}
inline std::ostream& operator<<(std::ostream& out, ScreenRow r) {
  return out << "row " << r.value;
}
inline std::ostream& operator<<(std::ostream& out, TerminalRow r) {
  return out << "terminal row " << r.value;
}
inline std::ostream& operator<<(std::ostream& out, TerminalColumn c) {
  return out << "terminal column " << c.value;
}
inline std::ostream& operator<<(std::ostream& out, WindowColumn c) {
  return out << "window column " << c.value;
}
inline std::ostream& operator<<(std::ostream& out, WindowRow r) {
  return out << "window row " << r.value;
}
inline std::ostream& operator<<(std::ostream& out, CellIndex i) {
  return out << "cell " << i.value;
}
inline std::ostream& operator<<(std::ostream& out, TextAttribute a) {
  const char* digits = "0123456789ABCDEF";
  return out << "attribute " << digits[a.value >> 4] << digits[a.value & 0xF] << 'h';
}

}  // namespace platform
