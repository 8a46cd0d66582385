#include "platform/screen/text_colours.h"

namespace platform {

TextColours TextColoursFromDac(const DacPalette& dac) {
  TextColours colours{};
  auto widen = [](uint8_t v6) {
    v6 &= 0x3F;
    return static_cast<uint8_t>((v6 << 2) | (v6 >> 4));
  };
  for (int i = 0; i < 16; ++i) {
    const DacEntry& e = dac[kTextColourDacEntries[i]];
    colours[i] = Rgb{widen(e.red), widen(e.green), widen(e.blue)};
  }
  return colours;
}

const TextColours& DefaultTextColours() {
  static const TextColours colours = TextColoursFromDac(DefaultVgaPalette());
  return colours;
}

}  // namespace platform
