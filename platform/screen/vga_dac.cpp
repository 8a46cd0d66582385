#include "platform/screen/vga_dac.h"

#include "platform/process/clock.h"
#include "platform/process/event_loop.h"
#include "platform/process/process_exit.h"
#include "platform/screen/screen_state.h"

// The DAC keeps one index for reading and one for writing, each with its own
// red-green-blue cycle: after the third component the index moves on to the next
// entry (wrapping from 255 to 0). Components are 6-bit; the top two bits of a
// written value are dropped, as the hardware does.
//
// The retrace bit follows a 70 Hz frame clock laid on the monotonic millisecond
// clock: millisecond t lies at (t * 70) mod 1000 thousandths into its frame, and
// the first 140 thousandths (two milliseconds of each frame) are the retrace.

namespace platform {
namespace {

constexpr int kFramePhases = 1000;
constexpr int kRetracePhases = 140;

DacPalette MakeDefaultPalette() {
  DacPalette palette{};
  // 0-63: what the BIOS loads for the colour text modes, the 64 colours of the
  // EGA: bits 2,1,0 add two thirds of red, green, blue and bits 5,4,3 one third.
  for (int i = 0; i < 64; ++i) {
    auto level = [i](int high, int low) {
      return static_cast<uint8_t>(((i >> high) & 1) * 42 + ((i >> low) & 1) * 21);
    };
    palette[i] = DacEntry{level(2, 5), level(1, 4), level(0, 3)};
  }
  // 64-255: the 256-colour default, a hue circle of 24 in nine blocks (three
  // brightnesses, three saturations each), then eight blacks.
  static constexpr uint8_t kBlockLevels[9][5] = {
      {0, 16, 31, 47, 63}, {31, 39, 47, 55, 63}, {45, 49, 54, 58, 63},
      {0, 7, 14, 21, 28},  {14, 17, 21, 24, 28}, {20, 22, 24, 26, 28},
      {0, 4, 8, 12, 16},   {8, 10, 12, 14, 16},  {11, 12, 13, 15, 16}};
  for (int block = 0; block < 9; ++block) {
    const uint8_t* v = kBlockLevels[block];
    for (int hue = 0; hue < 24; ++hue) {
      int step = hue % 4;
      uint8_t rising = v[step];
      uint8_t falling = v[4 - step];
      // Six sextants of four: red rises, blue falls, green rises, red falls,
      // blue rises, green falls.
      const DacEntry sextants[6] = {{rising, v[0], v[4]}, {v[4], v[0], falling},
                                    {v[4], rising, v[0]}, {falling, v[4], v[0]},
                                    {v[0], v[4], rising}, {v[0], falling, v[4]}};
      DacEntry e = sextants[hue / 4];
      int index = 32 + block * 24 + hue;
      if (index >= 64) palette[index] = e;
    }
  }
  return palette;
}

DacState& Dac() {
  return TheScreen().dac;
}

uint8_t& Component(DacEntry& entry, int component) {
  return component == 0 ? entry.red : component == 1 ? entry.green : entry.blue;
}

bool InRetrace(int64_t ms) {
  int64_t phase = (ms * kFramesPerSecond) % kFramePhases;
  if (phase < 0) phase += kFramePhases;
  return phase < kRetracePhases;
}

// The first millisecond after `ms` where the retrace bit differs.
int64_t NextChange(int64_t ms) {
  bool now = InRetrace(ms);
  int64_t t = ms + 1;
  while (InRetrace(t) == now) ++t;
  return t;
}

uint8_t ReadInputStatus() {
  DacState& dac = Dac();
  Clock& clock = TheClock();
  int64_t now = clock.MonotonicMs();
  int status = InRetrace(now) ? kRetraceBit : 0;
  if (status == dac.last_status) {
    // The caller is polling for a change: sleep until it comes instead of spinning.
    // Once the change time has passed, the change is reported even if the sleep
    // ran long, so no retrace is lost to a late wake-up.
    // A retrace wait is a wait of the loop like any other: SIGTERM ends the
    // program here too.
    int64_t change = NextChange(now);
    WaitOnce(Milliseconds(static_cast<int>(change - now)), WaitFor::kFrameTick);
    if (clock.MonotonicMs() >= change) status ^= kRetraceBit;
  }
  dac.last_status = status;
  return static_cast<uint8_t>(status);
}

}  // namespace

const DacPalette& DefaultVgaPalette() {
  static const DacPalette palette = MakeDefaultPalette();
  return palette;
}

const DacPalette& CurrentDac() {
  return Dac().palette;
}

uint64_t DacGeneration() {
  return Dac().generation;
}

void ResetDac() {
  DacState& dac = Dac();
  uint64_t generation = dac.generation + 1;
  dac = DacState{};
  dac.generation = generation;
}

void PortOut(uint16_t port, uint8_t value) {
  DacState& dac = Dac();
  switch (port) {
    case kDacReadIndexPort:
      dac.read_index = value;
      dac.read_component = 0;
      dac.read_mode = true;
      break;
    case kDacWriteIndexPort:
      dac.write_index = value;
      dac.write_component = 0;
      dac.read_mode = false;
      break;
    case kDacDataPort:
      Component(dac.palette[dac.write_index], dac.write_component) = value & 0x3F;
      ++dac.generation;
      if (++dac.write_component == 3) {
        dac.write_component = 0;
        ++dac.write_index;
      }
      break;
    default:
      break;  // nothing else is wired
  }
}

uint8_t PortIn(uint16_t port) {
  DacState& dac = Dac();
  switch (port) {
    case kDacReadIndexPort:
      return dac.read_mode ? 0x03 : 0x00;  // the DAC state register
    case kDacWriteIndexPort:
      return dac.write_index;
    case kDacDataPort: {
      uint8_t value = Component(dac.palette[dac.read_index], dac.read_component);
      if (++dac.read_component == 3) {
        dac.read_component = 0;
        ++dac.read_index;
      }
      return value;
    }
    case kInputStatusPort:
      return ReadInputStatus();
    default:
      return 0xFF;  // an open bus
  }
}

}  // namespace platform
