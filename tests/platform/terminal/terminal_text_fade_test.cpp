#include "platform/terminal/terminal_text_fade.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

DacPalette FadedBy(int steps) {
  DacPalette dac = DefaultVgaPalette();
  for (DacEntry& e : dac)
    for (uint8_t* c : {&e.red, &e.green, &e.blue})
      *c = static_cast<uint8_t>(*c > steps ? *c - steps : 0);
  return dac;
}

// The brightest text colour (white, 63) tells how far a fade has come.
TEST(TerminalTextFade, LevelsFollowTheFadeSteps) {
  for (int steps : {0, 1, 10, 42, 63}) {
    EXPECT_EQ(FadeLevels(DefaultVgaPalette(), FadedBy(steps)), steps) << steps;
  }
  EXPECT_EQ(FadeLevels(DefaultVgaPalette(), FadedBy(80)), 63);
  // Brighter than at the start is no fade at all.
  EXPECT_EQ(FadeLevels(FadedBy(20), DefaultVgaPalette()), 0);
}

TEST(TerminalTextFade, DimmedGoesDownInDacLevels) {
  const Rgb grey{0xD0, 0xD0, 0xD0};  // DAC level 52
  EXPECT_EQ(Dimmed(grey, 0), grey);
  EXPECT_EQ(Dimmed(grey, 1), (Rgb{0xCF, 0xCF, 0xCF}));
  EXPECT_EQ(Dimmed(grey, 10), (Rgb{0xAA, 0xAA, 0xAA}));  // level 42
  EXPECT_EQ(Dimmed(grey, 52), (Rgb{0, 0, 0}));
  EXPECT_EQ(Dimmed(Rgb{0xFF, 0x10, 0x00}, 4), (Rgb{0xEF, 0x00, 0x00}));
  EXPECT_EQ(Dimmed(grey, 63), (Rgb{0, 0, 0}));
}

}  // namespace
}  // namespace platform
