#pragma once
// The local console over the video memory: a text window, a cursor relative to
// that window and the current attribute. Control codes 7, 8, 10 and 13 act; every
// other code is a visible character. Wrap and scroll stay inside the window.
#include <cstdint>
#include <functional>
#include <string_view>

#include "platform/screen/screen_cells.h"

namespace platform {

struct TextWindow {
  ScreenColumn left = kFirstColumn;
  ScreenRow top = kFirstRow;
  ScreenColumn right = kLastColumn;
  ScreenRow bottom = kLastRow;
};

class LocalConsole {
 public:
  explicit LocalConsole(ScreenCells& screen) : screen_(screen) {}

  void WriteChar(uint8_t ch);
  void WriteText(std::string_view text);
  void WriteLineEnd();  // CR then LF
  void ClearWindow();   // blanks in the current attribute, cursor to top left
  void ClearToEndOfRow();
  // An invalid window is ignored. The cursor goes to its top left.
  void SetWindow(ScreenColumn left, ScreenRow top, ScreenColumn right, ScreenRow bottom);
  // Cursor relative to the window, counted from 1 (not screen places); a
  // position outside is ignored.
  void GotoXY(WindowColumn column, WindowRow row);
  WindowColumn WhereX() const;
  WindowRow WhereY() const;

  TextAttribute TextAttr() const { return TextAttribute(attr_); }
  void SetTextAttr(TextAttribute attr) { attr_ = attr.value; }
  // Colour 0-15, plus 128 for blink; the background bits are kept.
  void SetForeground(uint8_t colour) {
    attr_ = static_cast<uint8_t>((attr_ & 0x70) | (colour & 0x8F));
  }

  // Code 7: sound the operator's speaker.
  void SetBellHandler(std::function<void()> bell) { bell_ = std::move(bell); }
  // While set, every code written is also handed on as it is (console messages
  // shown as ordinary lines before the full-screen display takes over).
  void SetLineEcho(std::function<void(uint8_t)> echo) { echo_ = std::move(echo); }

 private:
  void LineFeed();
  void ScrollUp();

  ScreenCells& screen_;
  TextWindow window_;
  uint8_t attr_ = 0x07;
  std::function<void()> bell_;
  std::function<void(uint8_t)> echo_;
};

// The process's one local console, over VideoMemory().
LocalConsole& Console();

}  // namespace platform
