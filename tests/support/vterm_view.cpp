#include "support/vterm_view.h"

#include <string_view>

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

void VtermView::Feed(const std::string& bytes) {
  vterm_input_write(vt_, bytes.data(), bytes.size());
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
  // "4;0;?" asks for colour 0; the answer comes before what follows the query.
  if (self->answer_palette_ && osc.size() > 2 && osc.substr(0, 2) == "4;" && osc.back() == '?') {
    std::string index(osc.substr(2, osc.size() - 4));
    self->replies_ += "\x1b]4;" + index + ";rgb:0000/0000/0000\x1b\\";
  }
  // The default colours: light grey on a very dark grey.
  if (self->answer_palette_ && osc == "10;?") self->replies_ += "\x1b]10;rgb:d0d0/d0d0/d0d0\x1b\\";
  if (self->answer_palette_ && osc == "11;?") self->replies_ += "\x1b]11;rgb:1010/1010/1010\x1b\\";
  return 1;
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
