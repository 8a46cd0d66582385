#include "platform/terminal/terminal_text_fade.h"

#include <algorithm>

namespace platform {

int FadeLevels(const DacPalette& start, const DacPalette& now) {
  int levels = 0;
  for (int entry : kTextColourDacEntries) {
    const DacEntry& a = start[entry];
    const DacEntry& b = now[entry];
    levels = std::max({levels, a.red - b.red, a.green - b.green, a.blue - b.blue});
  }
  return levels;
}

Rgb Dimmed(const Rgb& colour, int levels) {
  auto dim = [levels](uint8_t v8) {
    int v6 = std::max(0, (v8 >> 2) - levels);
    if (levels <= 0) return v8;
    return WidenDacLevel(static_cast<uint8_t>(v6));
  };
  return Rgb{dim(colour.red), dim(colour.green), dim(colour.blue)};
}

}  // namespace platform
