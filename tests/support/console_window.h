#pragma once
// The console's text window as a program finds it: GotoXY(1, 1) is its top
// left, and GotoXY takes no place beyond its right column or its bottom row.
// The cursor is put back where it was.
#include "platform/screen/local_console.h"
#include "platform/screen/screen_cells.h"

namespace support {

inline platform::TextWindow WindowReached(platform::LocalConsole& console,
                                          platform::ScreenCells& screen) {
  platform::ScreenColumn column = screen.cursorColumn;
  platform::ScreenRow row = screen.cursorRow;
  console.GotoXY(platform::WindowColumn(1), platform::WindowRow(1));
  platform::TextWindow window{screen.cursorColumn, screen.cursorRow, screen.cursorColumn,
                              screen.cursorRow};
  for (int x = 2; x <= platform::kColumns; ++x) {
    console.GotoXY(platform::WindowColumn(x), platform::WindowRow(1));
    if (screen.cursorColumn != window.left + (x - 1)) break;
    window.right = screen.cursorColumn;
  }
  for (int y = 2; y <= platform::kRows; ++y) {
    console.GotoXY(platform::WindowColumn(1), platform::WindowRow(y));
    if (screen.cursorRow != window.top + (y - 1)) break;
    window.bottom = screen.cursorRow;
  }
  screen.cursorColumn = column;
  screen.cursorRow = row;
  return window;
}

// The process's one console over the video memory.
inline platform::TextWindow WindowReached() {
  return WindowReached(platform::Console(), platform::VideoMemory());
}

}  // namespace support
