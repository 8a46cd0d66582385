#include "platform/screen/screen_cells.h"

#include "platform/screen/screen_state.h"

namespace platform {

ScreenCells& VideoMemory() {
  return TheScreen().video;
}

void PokeCell(CellIndex index, uint8_t ch, TextAttribute attr) {
  if (index.value < 0 || index.value >= kCellCount) return;
  VideoMemory().At(index) = Cell{ch, attr.value};
}

}  // namespace platform
