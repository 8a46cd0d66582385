#pragma once
// The text video memory: 80x25 cells of (character, attribute), row by row, plus
// the hardware cursor and its shape. Plain data: nothing here knows about terminals.
#include <array>
#include <cstdint>

#include "platform/screen/screen_units.h"

namespace platform {

inline constexpr int kColumns = 80;
inline constexpr int kRows = 25;
inline constexpr int kCellCount = kColumns * kRows;
inline constexpr ScreenColumn kFirstColumn{1};
inline constexpr ScreenColumn kLastColumn{kColumns};
inline constexpr ScreenRow kFirstRow{1};
inline constexpr ScreenRow kLastRow{kRows};

constexpr CellIndex IndexOf(ScreenColumn column, ScreenRow row) {
  return CellIndex((row.value - 1) * kColumns + (column.value - 1));
}

struct Cell {
  uint8_t ch = ' ';
  uint8_t attr = 0x07;
  bool operator==(const Cell&) const = default;
};

struct ScreenCells {
  std::array<Cell, kCellCount> cells{};
  // The hardware cursor.
  ScreenColumn cursor_column = kFirstColumn;
  ScreenRow cursor_row = kFirstRow;
  // BIOS cursor shape (start and end scan line); start 10h or more hides it.
  uint8_t cursor_start = 0x06;
  uint8_t cursor_end = 0x07;

  Cell& At(ScreenColumn column, ScreenRow row) { return At(IndexOf(column, row)); }
  const Cell& At(ScreenColumn column, ScreenRow row) const { return At(IndexOf(column, row)); }
  Cell& At(CellIndex index) { return cells[index.value]; }
  const Cell& At(CellIndex index) const { return cells[index.value]; }
  bool CursorVisible() const { return cursor_start < 0x10; }
  bool operator==(const ScreenCells&) const = default;
};

// The process's one video memory (segment B800h or B000h on a PC).
ScreenCells& VideoMemory();

// Direct write of one cell; cells outside the screen are ignored.
void PokeCell(CellIndex index, uint8_t ch, TextAttribute attr);

}  // namespace platform
