// The line editor fed any key stream, extended keys included: every line it
// gives back fits its maximum, and the screen is only written inside.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "door/line_input.h"
#include "fuzz_door.h"

using namespace door;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > 4096) return 0;
  fuzzing::FuzzDoor door;
  int16_t maximum = static_cast<int16_t>(data[0] % 90);
  bool upper = data[0] & 0x80;
  std::string keys(reinterpret_cast<const char*>(data + 1), size - 1);
  keys += '\r';  // the stream always ends a line
  door.keys.Type(keys);
  while (door.keys.Pending() > 0) {
    std::string line = DoorInputLine(maximum, upper);
    if (maximum > 0 && line.size() > static_cast<size_t>(maximum)) abort();
  }
  return 0;
}
