#include "support/vterm_view.h"

#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "platform/screen/cp437.h"

namespace platform_test {
namespace {

int AnsiToPc(int index) {
  static const int order[8] = {0, 4, 2, 6, 1, 5, 3, 7};
  return order[index & 7] | (index & 8);
}

int PcColour(const VTermColor& c, bool foreground) {
  if (foreground ? VTERM_COLOR_IS_DEFAULT_FG(&c) : VTERM_COLOR_IS_DEFAULT_BG(&c)) return -2;
  if (!VTERM_COLOR_IS_INDEXED(&c)) return -1;
  return c.indexed.idx < 16 ? AnsiToPc(c.indexed.idx) : -1;
}

uint32_t Rgb(const VTermColor& c) {
  if (!VTERM_COLOR_IS_RGB(&c)) return 0xFFFFFFFFu;
  return (uint32_t{c.rgb.red} << 16) | (uint32_t{c.rgb.green} << 8) | c.rgb.blue;
}

}  // namespace

VtermView::VtermView(int rows, int columns) {
  vt_ = vterm_new(rows, columns);
  vterm_set_utf8(vt_, 1);
  screen_ = vterm_obtain_screen(vt_);
  static VTermScreenCallbacks callbacks{};
  callbacks.settermprop = &VtermView::OnTermProp;
  vterm_screen_set_callbacks(screen_, &callbacks, this);
  static VTermParserCallbacks fallbacks{};
  fallbacks.osc = &VtermView::OnOsc;
  vterm_screen_set_unrecognised_fallbacks(screen_, &fallbacks, this);
  vterm_output_set_callback(vt_, &VtermView::OnOutput, this);
  vterm_screen_reset(screen_, 1);
}

VtermView::~VtermView() {
  vterm_free(vt_);
}

// libvterm 0.1.4 shows a character split across two writes as two U+FFFD, where
// a real terminal waits for the rest: an unfinished UTF-8 sequence at the end
// waits for the next feed.
void VtermView::Feed(const std::string& bytes) {
  std::string text = held_ + bytes;
  held_.clear();
  for (size_t back = 1; back <= 3 && back <= text.size(); ++back) {
    auto byte = static_cast<unsigned char>(text[text.size() - back]);
    if ((byte & 0xC0) == 0x80) continue;  // a continuation byte: look further back
    size_t length = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : byte >= 0xC0 ? 2 : 1;
    if (length > back) {
      held_ = text.substr(text.size() - back);
      text.resize(text.size() - back);
    }
    break;
  }
  vterm_input_write(vt_, text.data(), text.size());
}

std::string VtermView::TakeReplies() {
  std::string out;
  out.swap(replies_);
  return out;
}

int VtermView::OnTermProp(VTermProp prop, VTermValue* val, void* user) {
  if (prop == VTERM_PROP_CURSORVISIBLE)
    static_cast<VtermView*>(user)->cursor_visible_ = val->boolean;
  return 1;
}

int VtermView::OnOsc(const char* command, size_t length, void* user) {
  auto* self = static_cast<VtermView*>(user);
  std::string_view osc(command, length);
  self->oscs_ += osc;
  self->oscs_ += '|';
  self->ColourCommand(osc);
  return 1;
}

const std::array<uint32_t, 16> VtermView::kXtermPalette = {
    0x000000, 0xCD0000, 0x00CD00, 0xCDCD00, 0x0000EE, 0xCD00CD, 0x00CDCD, 0xE5E5E5,
    0x7F7F7F, 0xFF0000, 0x00FF00, 0xFFFF00, 0x5C5CFF, 0xFF00FF, 0x00FFFF, 0xFFFFFF};

// Colour numbers and specs as xterm takes them: OSC 4 pairs "n;spec", OSC 10
// "fg[;bg]", OSC 11 "bg", each spec "?" (answered, before what follows the
// query) or "rgb:R/G/B" with two or four hex digits a component.
void VtermView::ColourCommand(std::string_view osc) {
  std::vector<std::string_view> parts;
  for (size_t at = 0;;) {
    size_t end = osc.find(';', at);
    parts.push_back(osc.substr(at, end == std::string_view::npos ? end : end - at));
    if (end == std::string_view::npos) break;
    at = end + 1;
  }
  auto answer = [&](const std::string& what, uint32_t rgb) {
    if (!answer_palette_) return;
    char spec[32];
    auto wide = [](uint32_t v) { return (v & 0xFF) * 0x101; };
    snprintf(spec, sizeof spec, "rgb:%04x/%04x/%04x", wide(rgb >> 16), wide(rgb >> 8), wide(rgb));
    replies_ += "\x1b]" + what + ";" + spec + "\x1b\\";
  };
  auto set = [](std::string_view spec, uint32_t& into) {
    unsigned r = 0, g = 0, b = 0;
    std::string text(spec);
    if (sscanf(text.c_str(), "rgb:%x/%x/%x", &r, &g, &b) != 3) return;
    bool wide = text.size() > 4 + 8;
    auto eight = [wide](unsigned v) { return wide ? v >> 8 : v; };
    into = eight(r) << 16 | eight(g) << 8 | eight(b);
  };
  const std::string_view code = parts[0];
  if (code == "4") {
    for (size_t i = 1; i + 1 < parts.size(); i += 2) {
      int index = std::atoi(std::string(parts[i]).c_str());
      if (index < 0 || index > 15) continue;
      if (parts[i + 1] == "?")
        answer("4;" + std::to_string(index), palette_[index]);
      else
        set(parts[i + 1], palette_[index]);
    }
  } else if (code == "10" || code == "11") {
    uint32_t* colours[2] = {&default_fg_, &default_bg_};
    for (size_t i = 1, which = code == "10" ? 0 : 1; i < parts.size() && which < 2; ++i, ++which) {
      if (parts[i] == "?")
        answer(which == 0 ? "10" : "11", *colours[which]);
      else
        set(parts[i], *colours[which]);
    }
  } else if (code == "104") {
    if (parts.size() == 1) palette_ = kXtermPalette;
    for (size_t i = 1; i < parts.size(); ++i) {
      int index = std::atoi(std::string(parts[i]).c_str());
      if (index >= 0 && index <= 15) palette_[index] = kXtermPalette[index];
    }
  } else if (code == "110") {
    default_fg_ = kXtermForeground;
  } else if (code == "111") {
    default_bg_ = kXtermBackground;
  }
}

void VtermView::OnOutput(const char* bytes, size_t length, void* user) {
  static_cast<VtermView*>(user)->replies_.append(bytes, length);
}

VTermScreenCell VtermView::Cell(int column, int row) const {
  VTermScreenCell cell{};
  vterm_screen_get_cell(screen_, VTermPos{row - 1, column - 1}, &cell);
  return cell;
}

uint32_t VtermView::CharAt(int column, int row) const {
  uint32_t cp = Cell(column, row).chars[0];
  return cp == 0 ? ' ' : cp;
}

std::string VtermView::RowText(int row) const {
  int rows = 0;
  int columns = 0;
  vterm_get_size(vt_, &rows, &columns);
  std::string out;
  for (int column = 1; column <= columns; ++column) {
    out += platform::EncodeUtf8(CharAt(column, row));
  }
  return out;
}

int VtermView::Fg(int column, int row) const {
  return PcColour(Cell(column, row).fg, true);
}
int VtermView::Bg(int column, int row) const {
  return PcColour(Cell(column, row).bg, false);
}
uint32_t VtermView::FgRgb(int column, int row) const {
  return Rgb(Cell(column, row).fg);
}
uint32_t VtermView::BgRgb(int column, int row) const {
  return Rgb(Cell(column, row).bg);
}
bool VtermView::Blink(int column, int row) const {
  return Cell(column, row).attrs.blink;
}
bool VtermView::Bold(int column, int row) const {
  return Cell(column, row).attrs.bold;
}
bool VtermView::Underline(int column, int row) const {
  return Cell(column, row).attrs.underline != 0;
}
bool VtermView::Reverse(int column, int row) const {
  return Cell(column, row).attrs.reverse;
}

int VtermView::CursorColumn() const {
  VTermPos pos{};
  vterm_state_get_cursorpos(vterm_obtain_state(vt_), &pos);
  return pos.col + 1;
}

int VtermView::CursorRow() const {
  VTermPos pos{};
  vterm_state_get_cursorpos(vterm_obtain_state(vt_), &pos);
  return pos.row + 1;
}

}  // namespace platform_test
