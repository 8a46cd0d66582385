#pragma once
// A terminal emulator (libvterm) that the platform tests feed with what the
// display sends, and read back cell by cell as a person would see it.
#include <vterm.h>

#include <cstdint>
#include <string>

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
  // Answer colour queries (OSC 4, 10 and 11 with "?") as xterm does; off by
  // default, as libvterm itself does not.
  void AnswerPaletteQueries(bool on) { answer_palette_ = on; }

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
  std::string replies_;
  std::string oscs_;
};

}  // namespace platform_test
