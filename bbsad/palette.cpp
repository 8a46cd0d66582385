#include "bbsad/palette.h"

#include <algorithm>

#include "bbsad/ad_state.h"
#include "bbsad/hangup_check.h"
#include "platform/process/waits.h"
#include "platform/terminal/terminal_display.h"

namespace bbsad {
namespace {

constexpr int kFadeSteps = 64;

// Each step is one frame on the operator's terminal as well. A slow terminal
// may miss steps in between, never the one that ends the fade (`left` steps
// still to change something): the fade ends on time there too.
void ShowStep(int left) {
  if (left == 1) platform::KeepNextFrameOnTime(1000 / platform::kFramesPerSecond);
  platform::BeforeWait();
  if (left == 0) platform::FlushDisplay();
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
    platform::DacEntry& e = TheAd().saved_palette[i];
    ReadDacEntry(static_cast<uint8_t>(i), e.red, e.green, e.blue);
  }
}

void SetBlackPalette() {
  WaitRetrace();
  for (int i = 0; i < 256; ++i) WriteDacEntry(static_cast<uint8_t>(i), 0, 0, 0);
  ShowStep(0);
}

void FadeOut() {
  int left = 0;
  auto down = [&left](uint8_t& c) {
    if (c > 0) --c;
    left = std::max(left, static_cast<int>(c));
  };
  for (int step = 0; step < kFadeSteps; ++step) {
    WaitRetrace();
    left = 0;
    for (int i = 0; i < 256; ++i) {
      uint8_t r, g, b;
      ReadDacEntry(static_cast<uint8_t>(i), r, g, b);
      down(r);
      down(g);
      down(b);
      WriteDacEntry(static_cast<uint8_t>(i), r, g, b);
    }
    ShowStep(left);
  }
}

void FadeIn() {
  int left = 0;
  auto up = [&left](uint8_t& c, uint8_t target) {
    if (c < target) ++c;
    left = std::max(left, target - c);
  };
  for (int step = 0; step < kFadeSteps; ++step) {
    WaitRetrace();
    left = 0;
    for (int i = 0; i < 256; ++i) {
      uint8_t r, g, b;
      ReadDacEntry(static_cast<uint8_t>(i), r, g, b);
      const platform::DacEntry& target = TheAd().saved_palette[i];
      up(r, target.red);
      up(g, target.green);
      up(b, target.blue);
      WriteDacEntry(static_cast<uint8_t>(i), r, g, b);
    }
    ShowStep(left);
  }
}

const platform::DacPalette& SavedPalette() {
  return TheAd().saved_palette;
}

}  // namespace bbsad
