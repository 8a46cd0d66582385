#include "bbsad/palette.h"

#include "bbsad/ad_state.h"
#include "bbsad/hangup_check.h"
#include "platform/process/waits.h"

namespace bbsad {
namespace {

constexpr int kFadeSteps = 64;

// Each step is one frame on the operator's terminal as well.
void ShowStep() {
  platform::BeforeWait();
}

}  // namespace

void WaitRetrace() {
  using platform::kInputStatusPort;
  using platform::kRetraceBit;
  EndIfHungUp();
  while (platform::PortIn(kInputStatusPort) & kRetraceBit) {
  }
  while (!(platform::PortIn(kInputStatusPort) & kRetraceBit)) {
  }
  EndIfHungUp();
}

void ReadDacEntry(uint8_t index, uint8_t& red, uint8_t& green, uint8_t& blue) {
  platform::PortOut(platform::kDacReadIndexPort, index);
  red = platform::PortIn(platform::kDacDataPort);
  green = platform::PortIn(platform::kDacDataPort);
  blue = platform::PortIn(platform::kDacDataPort);
}

void WriteDacEntry(uint8_t index, uint8_t red, uint8_t green, uint8_t blue) {
  platform::PortOut(platform::kDacWriteIndexPort, index);
  platform::PortOut(platform::kDacDataPort, red);
  platform::PortOut(platform::kDacDataPort, green);
  platform::PortOut(platform::kDacDataPort, blue);
}

void SavePalette() {
  for (int i = 0; i < 256; ++i) {
    platform::DacEntry& e = Ad().savedPalette[i];
    ReadDacEntry(static_cast<uint8_t>(i), e.red, e.green, e.blue);
  }
}

void SetBlackPalette() {
  WaitRetrace();
  for (int i = 0; i < 256; ++i) WriteDacEntry(static_cast<uint8_t>(i), 0, 0, 0);
  ShowStep();
}

void FadeOut() {
  auto down = [](uint8_t& c) {
    if (c > 0) --c;
  };
  for (int step = 0; step < kFadeSteps; ++step) {
    WaitRetrace();
    for (int i = 0; i < 256; ++i) {
      uint8_t r, g, b;
      ReadDacEntry(static_cast<uint8_t>(i), r, g, b);
      down(r);
      down(g);
      down(b);
      WriteDacEntry(static_cast<uint8_t>(i), r, g, b);
    }
    ShowStep();
  }
}

void FadeIn() {
  auto up = [](uint8_t& c, uint8_t target) {
    if (c < target) ++c;
  };
  for (int step = 0; step < kFadeSteps; ++step) {
    WaitRetrace();
    for (int i = 0; i < 256; ++i) {
      uint8_t r, g, b;
      ReadDacEntry(static_cast<uint8_t>(i), r, g, b);
      const platform::DacEntry& target = Ad().savedPalette[i];
      up(r, target.red);
      up(g, target.green);
      up(b, target.blue);
      WriteDacEntry(static_cast<uint8_t>(i), r, g, b);
    }
    ShowStep();
  }
}

const platform::DacPalette& SavedPalette() {
  return Ad().savedPalette;
}

}  // namespace bbsad
