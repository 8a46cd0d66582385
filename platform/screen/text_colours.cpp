#include "platform/screen/text_colours.h"

namespace platform {

int TerminalColourIndex(int pc) {
  static constexpr int kAnsiOrder[8] = {0, 4, 2, 6, 1, 5, 3, 7};
  return kAnsiOrder[pc & 7] | (pc & 8);
}

uint8_t WidenDacLevel(uint8_t v6) {
  v6 &= 0x3F;
  return static_cast<uint8_t>((v6 << 2) | (v6 >> 4));
}

TextColours TextColoursFromDac(const DacPalette& dac) {
  TextColours colours{};
  for (int i = 0; i < 16; ++i) {
    const DacEntry& e = dac[kTextColourDacEntries[i]];
    colours[i] = Rgb{WidenDacLevel(e.red), WidenDacLevel(e.green), WidenDacLevel(e.blue)};
  }
  return colours;
}

const TextColours& DefaultTextColours() {
  static const TextColours colours = TextColoursFromDac(DefaultVgaPalette());
  return colours;
}

}  // namespace platform
