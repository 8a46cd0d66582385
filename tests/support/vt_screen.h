#pragma once
// One emulated screen as a person reads it, with every byte it was fed: bold
// shows bright, the default colours are grey on black.
#include <string>

#include "support/vterm_view.h"

namespace platform_test {

class VtScreen : public VtermView {
 public:
  explicit VtScreen(int rows = 25, int cols = 80) : VtermView(rows, cols), rows_(rows) {}

  void Feed(const std::string& bytes) {
    raw_ += bytes;
    VtermView::Feed(bytes);
  }
  void Resize(int rows, int cols) {
    rows_ = rows;
    VtermView::Resize(rows, cols);
  }
  const std::string& Raw() const { return raw_; }
  // All rows joined by '\n'.
  std::string Text() const;
  bool Contains(const std::string& text) const { return Text().find(text) != std::string::npos; }
  // PC colour index; -1 for a 24-bit colour.
  int Fg(int col, int row) const;
  int Bg(int col, int row) const;
  int CursorCol() const { return CursorColumn(); }

 private:
  int rows_;
  std::string raw_;
};

}  // namespace platform_test
