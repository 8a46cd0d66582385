#include "platform/screen/local_console.h"

#include "platform/screen/screen_state.h"

namespace platform {

LocalConsole& Console() {
  return TheScreen().console;
}

void LocalConsole::WriteChar(uint8_t ch) {
  if (echo_) echo_(ch);
  ScreenColumn& col = screen_.cursor_column;
  switch (ch) {
    case 7:
      if (bell_) bell_();
      return;
    case 8:
      if (col > window_.left) --col;
      return;
    case 13:
      col = window_.left;
      return;
    case 10:
      LineFeed();
      return;
    default:
      break;
  }
  screen_.At(col, screen_.cursor_row) = Cell{ch, attr_};
  if (++col > window_.right) {
    col = window_.left;
    LineFeed();
  }
}

void LocalConsole::WriteText(std::string_view text) {
  for (char c : text) WriteChar(static_cast<uint8_t>(c));
}

void LocalConsole::WriteLineEnd() {
  WriteChar(13);
  WriteChar(10);
}

void LocalConsole::LineFeed() {
  if (screen_.cursor_row < window_.bottom) {
    ++screen_.cursor_row;
  } else {
    ScrollUp();
  }
}

void LocalConsole::ScrollUp() {
  for (ScreenRow row = window_.top; row < window_.bottom; ++row)
    for (ScreenColumn col = window_.left; col <= window_.right; ++col)
      screen_.At(col, row) = screen_.At(col, row + 1);
  for (ScreenColumn col = window_.left; col <= window_.right; ++col)
    screen_.At(col, window_.bottom) = Cell{' ', attr_};
}

void LocalConsole::ClearWindow() {
  for (ScreenRow row = window_.top; row <= window_.bottom; ++row)
    for (ScreenColumn col = window_.left; col <= window_.right; ++col)
      screen_.At(col, row) = Cell{' ', attr_};
  screen_.cursor_column = window_.left;
  screen_.cursor_row = window_.top;
}

void LocalConsole::ClearToEndOfRow() {
  for (ScreenColumn col = screen_.cursor_column; col <= window_.right; ++col)
    screen_.At(col, screen_.cursor_row) = Cell{' ', attr_};
}

void LocalConsole::SetWindow(ScreenColumn left, ScreenRow top, ScreenColumn right,
                             ScreenRow bottom) {
  if (left < kFirstColumn || top < kFirstRow || right > kLastColumn || bottom > kLastRow ||
      left > right || top > bottom)
    return;
  window_ = TextWindow{left, top, right, bottom};
  screen_.cursor_column = left;
  screen_.cursor_row = top;
}

void LocalConsole::GotoXY(WindowColumn column, WindowRow row) {
  ScreenColumn x = window_.left + (column.value - 1);
  ScreenRow y = window_.top + (row.value - 1);
  if (column.value < 1 || row.value < 1 || x > window_.right || y > window_.bottom) return;
  screen_.cursor_column = x;
  screen_.cursor_row = y;
}

WindowColumn LocalConsole::WhereX() const {
  return WindowColumn(screen_.cursor_column - window_.left + 1);
}
WindowRow LocalConsole::WhereY() const {
  return WindowRow(screen_.cursor_row - window_.top + 1);
}

}  // namespace platform
