#include "bbsad/screen_image.h"

#include "platform/screen/screen_cells.h"

namespace bbsad {
namespace {

struct Pen {
  int row_start;
  int position;
  uint8_t attr = 0;

  void Put(uint8_t ch, int count) {
    for (int i = 0; i < count; ++i)
      platform::PokeCell(platform::CellIndex(position++), ch, platform::TextAttribute(attr));
  }
};

}  // namespace

void UnpackScreenImage(const uint8_t* source, int destination, uint16_t length) {
  Pen pen{destination, destination};
  int i = 0;
  while (i < length) {
    uint8_t code = source[i++];
    if (code >= 32) {
      pen.Put(code, 1);
    } else if (code <= 15) {
      pen.attr = static_cast<uint8_t>((pen.attr & 0xF0) | code);
    } else if (code <= 23) {
      pen.attr = static_cast<uint8_t>((pen.attr & 0x8F) | ((code - 16) << 4));
    } else if (code == kNextRow) {
      pen.row_start += platform::kColumns;
      pen.position = pen.row_start;
    } else if (code == kSpaceRun) {
      if (i + 1 > length) return;
      pen.Put(' ', source[i] + 1);
      i += 1;
    } else if (code == kCharRun) {
      if (i + 2 > length) return;
      pen.Put(source[i + 1], source[i] + 1);
      i += 2;
    } else if (code == kToggleBlink) {
      pen.attr ^= 0x80;
    }
    // 28-31: nothing.
  }
}

}  // namespace bbsad
