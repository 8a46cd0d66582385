#include "support/vt_screen.h"

namespace platform_test {

std::string VtScreen::Text() const {
  std::string out;
  for (int row = 1; row <= rows_; ++row) {
    if (row > 1) out += '\n';
    out += RowText(row);
  }
  return out;
}

int VtScreen::Fg(int col, int row) const {
  int colour = VtermView::Fg(col, row);
  if (colour == -2) colour = 7;
  if (colour >= 0 && colour < 8 && Bold(col, row)) colour += 8;
  return colour;
}

int VtScreen::Bg(int col, int row) const {
  int colour = VtermView::Bg(col, row);
  return colour == -2 ? 0 : colour;
}

}  // namespace platform_test
