#include "platform/screen/screen_cells.h"

#include "platform/screen/screen_state.h"

namespace platform {

ScreenCells& VideoMemory() {
  return TheScreen().video;
}

void PokeCell(int index, uint8_t ch, uint8_t attr) {
  if (index < 0 || index >= kCellCount) return;
  VideoMemory().cells[index] = Cell{ch, attr};
}

}  // namespace platform
