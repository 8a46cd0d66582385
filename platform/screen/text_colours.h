#pragma once
// The 16 text colours as the eye sees them: the DAC entries behind the attribute
// colours, widened from the DAC's 6 bits to the terminal's 8.
#include <array>
#include <cstdint>

#include "platform/screen/vga_dac.h"

namespace platform {

struct Rgb {
  uint8_t red = 0;
  uint8_t green = 0;
  uint8_t blue = 0;
  bool operator==(const Rgb&) const = default;
};

using TextColours = std::array<Rgb, 16>;

// The terminal's colour number (0-15, red before blue) of a PC colour.
int TerminalColourIndex(int pc);
// A DAC component (6 bits) as the terminal's 8 bits.
uint8_t WidenDacLevel(uint8_t v6);
// The 16 text colours as the DAC holds them.
TextColours TextColoursFromDac(const DacPalette& dac);
// The text colours of the power-on palette.
const TextColours& DefaultTextColours();

}  // namespace platform
