#pragma once
// A terminal emulator (libvterm) that the platform tests feed with what the
// display sends, and read back cell by cell as a person would see it.
#include <vterm.h>

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace platform_test {

class VtermView {
 public:
  explicit VtermView(int rows = 25, int columns = 80);
  ~VtermView();
  VtermView(const VtermView&) = delete;
  VtermView& operator=(const VtermView&) = delete;

  void Feed(const std::string& bytes);
  void Resize(int rows, int columns) { vterm_set_size(vt_, rows, columns); }
  // What the terminal answered (device attributes), taken once.
  std::string TakeReplies();
  // Answer colour queries (OSC 4, 10 and 11 with "?") as xterm does, from the
  // colours below; off by default, as libvterm itself does not.
  void AnswerPaletteQueries(bool on) { answer_palette_ = on; }
  // The terminal's 16 colours (its own numbers, ANSI order) and default colours
  // as 0xRRGGBB, kept as xterm keeps them: set by OSC 4, 10 and 11, reset to
  // xterm's defaults by OSC 104, 110 and 111.
  uint32_t PaletteEntry(int index) const { return palette_[index]; }
  void SetPaletteEntry(int index, uint32_t rgb) { palette_[index] = rgb; }
  uint32_t DefaultForeground() const { return default_fg_; }
  uint32_t DefaultBackground() const { return default_bg_; }
  void SetDefaultColours(uint32_t fg, uint32_t bg) {
    default_fg_ = fg;
    default_bg_ = bg;
  }
  static const std::array<uint32_t, 16> kXtermPalette;
  static constexpr uint32_t kXtermForeground = 0xD0D0D0;  // light grey on very dark grey
  static constexpr uint32_t kXtermBackground = 0x101010;

  // Columns and rows from 1.
  uint32_t CharAt(int column, int row) const;
  std::string RowText(int row) const;  // UTF-8
  // PC colour (the terminal's indexed colour mapped back), -1 for 24-bit, -2 default.
  int Fg(int column, int row) const;
  int Bg(int column, int row) const;
  uint32_t FgRgb(int column, int row) const;  // 0xRRGGBB of a 24-bit colour
  uint32_t BgRgb(int column, int row) const;
  bool Blink(int column, int row) const;
  bool Bold(int column, int row) const;
  bool Underline(int column, int row) const;
  bool Reverse(int column, int row) const;
  int CursorColumn() const;
  int CursorRow() const;
  bool CursorVisible() const { return cursor_visible_; }
  const std::string& Oscs() const { return oscs_; }  // every OSC seen, '|' after each

 private:
  VTermScreenCell Cell(int column, int row) const;
  static int OnTermProp(VTermProp prop, VTermValue* val, void* user);
  static int OnOsc(const char* command, size_t length, void* user);
  static void OnOutput(const char* bytes, size_t length, void* user);

  VTerm* vt_;
  VTermScreen* screen_;
  bool cursor_visible_ = true;
  bool answer_palette_ = false;
  std::array<uint32_t, 16> palette_ = kXtermPalette;
  uint32_t default_fg_ = kXtermForeground;
  uint32_t default_bg_ = kXtermBackground;
  void ColourCommand(std::string_view osc);
  std::string replies_;
  std::string oscs_;
  std::string held_;  // the start of a character whose rest has not come yet
};

}  // namespace platform_test
