#pragma once
// The console's text window as a program finds it: GotoXY(1, 1) is its top
// left, and GotoXY takes no place beyond its right column or its bottom row.
// The cursor is put back where it was.
#include "platform/screen/local_console.h"
#include "platform/screen/screen_cells.h"

namespace support {

inline platform::TextWindow WindowReached(platform::LocalConsole& console,
                                          platform::ScreenCells& screen) {
  platform::ScreenColumn column = screen.cursor_column;
  platform::ScreenRow row = screen.cursor_row;
  console.GotoXY(platform::WindowColumn(1), platform::WindowRow(1));
  platform::TextWindow window{screen.cursor_column, screen.cursor_row, screen.cursor_column,
                              screen.cursor_row};
  for (int x = 2; x <= platform::kColumns; ++x) {
    console.GotoXY(platform::WindowColumn(x), platform::WindowRow(1));
    if (screen.cursor_column != window.left + (x - 1)) break;
    window.right = screen.cursor_column;
  }
  for (int y = 2; y <= platform::kRows; ++y) {
    console.GotoXY(platform::WindowColumn(1), platform::WindowRow(y));
    if (screen.cursor_row != window.top + (y - 1)) break;
    window.bottom = screen.cursor_row;
  }
  screen.cursor_column = column;
  screen.cursor_row = row;
  return window;
}

// The process's one console over the video memory.
inline platform::TextWindow WindowReached() {
  return WindowReached(platform::Console(), platform::VideoMemory());
}

}  // namespace support
