#pragma once
// The text video memory: 80x25 cells of (character, attribute), row by row, plus
// the hardware cursor and its shape. Plain data: nothing here knows about terminals.
#include <array>
#include <cstdint>

namespace platform {

inline constexpr int kColumns = 80;
inline constexpr int kRows = 25;
inline constexpr int kCellCount = kColumns * kRows;

struct Cell {
  uint8_t ch = ' ';
  uint8_t attr = 0x07;
  bool operator==(const Cell&) const = default;
};

struct ScreenCells {
  std::array<Cell, kCellCount> cells{};
  // Hardware cursor, whole-screen coordinates counted from 1.
  int cursorColumn = 1;
  int cursorRow = 1;
  // BIOS cursor shape (start and end scan line); start 10h or more hides it.
  uint8_t cursorStart = 0x06;
  uint8_t cursorEnd = 0x07;

  Cell& At(int column, int row) { return cells[(row - 1) * kColumns + (column - 1)]; }
  const Cell& At(int column, int row) const {
    return cells[(row - 1) * kColumns + (column - 1)];
  }
  bool CursorVisible() const { return cursorStart < 0x10; }
  bool operator==(const ScreenCells&) const = default;
};

// The process's one video memory (segment B800h or B000h on a PC).
ScreenCells& VideoMemory();

// Direct write of one cell by its number (0 = top left); cells outside are ignored.
void PokeCell(int index, uint8_t ch, uint8_t attr);

}  // namespace platform
