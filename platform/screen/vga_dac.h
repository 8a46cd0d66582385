#pragma once
// The VGA stand-in: the DAC's 256 entries of three 6-bit components, reached
// through the read-index (3C7h), write-index (3C8h) and data (3C9h) ports, and the
// input status register (3DAh) whose retrace bit follows a 70 Hz frame clock.
#include <array>
#include <cstdint>

namespace platform {

struct DacEntry {
  uint8_t red = 0;
  uint8_t green = 0;
  uint8_t blue = 0;
  bool operator==(const DacEntry&) const = default;
};

using DacPalette = std::array<DacEntry, 256>;

inline constexpr uint16_t kDacReadIndexPort = 0x3C7;
inline constexpr uint16_t kDacWriteIndexPort = 0x3C8;
inline constexpr uint16_t kDacDataPort = 0x3C9;
inline constexpr uint16_t kInputStatusPort = 0x3DA;
inline constexpr uint8_t kRetraceBit = 0x08;
inline constexpr int kFramesPerSecond = 70;

// The standard VGA palette at power-on.
const DacPalette& DefaultVgaPalette();
// The DAC as it stands now (the display shows text colours through it).
const DacPalette& CurrentDac();
// Port I/O. Reading 3DAh outside a retrace sleeps until the next change of its
// retrace bit, so a retrace wait costs no CPU.
void PortOut(uint16_t port, uint8_t value);
uint8_t PortIn(uint16_t port);
// Counts DAC writes, so the display knows when to show the palette again.
uint64_t DacGeneration();
// Back to the power-on state: default palette, indexes 0 (tests start from here).
void ResetDac();

// The DAC entries behind the 16 text colours (0-5, 20, 7, 56-63).
inline constexpr std::array<int, 16> kTextColourDacEntries = {0,  1,  2,  3,  4,  5,  20, 7,
                                                              56, 57, 58, 59, 60, 61, 62, 63};

}  // namespace platform
