// Whatever a node sends as a delta: applied in full or not at all, never outside
// the screen or the palette; what was applied, encoded again, gives the same copy.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/screen/screen_cells.h"
#include "platform/screen/vga_dac.h"
#include "platform/terminal/watch_protocol.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  platform::ScreenCells before;
  for (int i = 0; i < platform::kCellCount; ++i)
    before.cells[i] = platform::Cell{static_cast<uint8_t>(i), static_cast<uint8_t>(i >> 3)};
  const platform::DacPalette before_dac = platform::DefaultVgaPalette();
  platform::ScreenCells cells = before;
  platform::DacPalette dac = before_dac;
  if (!platform::ApplyDelta(bytes, cells, dac)) {
    if (!(cells == before) || dac != before_dac) abort();
    return 0;
  }
  if (cells.cursor_column.value < 1 || cells.cursor_column.value > platform::kColumns ||
      cells.cursor_row.value < 1 || cells.cursor_row.value > platform::kRows)
    abort();
  for (const platform::DacEntry& entry : dac)
    if (entry.red > 0x3F || entry.green > 0x3F || entry.blue > 0x3F) abort();
  std::string again = platform::EncodeDelta(before, before_dac, cells, dac);
  platform::ScreenCells copy = before;
  platform::DacPalette copy_dac = before_dac;
  if (!platform::ApplyDelta(again, copy, copy_dac) || !(copy == cells) || copy_dac != dac) abort();
  return 0;
}
