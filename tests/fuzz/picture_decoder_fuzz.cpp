// Any picture source at any start cell writes only the screen's cells.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "bbsad/screen_image.h"
#include "platform/screen/screen_cells.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2 || size > 65535 + 2) return 0;
  int destination = (data[0] | data[1] << 8) % 4000;
  // A copy of exactly the source's length, so a read past it is caught.
  std::vector<uint8_t> source(data + 2, data + size);
  platform::VideoMemory() = platform::ScreenCells{};
  bbsad::UnpackScreenImage(source.data(), destination, static_cast<uint16_t>(source.size()));
  return 0;
}
