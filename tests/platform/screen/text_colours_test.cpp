#include "platform/screen/text_colours.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

TEST(TextColours, DacComponentsWidenFromSixToEightBits) {
  DacPalette dac{};
  dac[0] = DacEntry{63, 0, 32};
  dac[20] = DacEntry{1, 2, 3};
  dac[63] = DacEntry{42, 21, 63};
  TextColours c = TextColoursFromDac(dac);
  EXPECT_EQ(c[0], (Rgb{255, 0, 130}));
  EXPECT_EQ(c[6], (Rgb{4, 8, 12}));  // brown is DAC entry 20
  EXPECT_EQ(c[15], (Rgb{170, 85, 255}));
}

TEST(TextColours, DefaultsAreThePcColours) {
  const TextColours& c = DefaultTextColours();
  EXPECT_EQ(c[0], (Rgb{0, 0, 0}));
  EXPECT_EQ(c[1], (Rgb{0, 0, 170}));
  EXPECT_EQ(c[6], (Rgb{170, 85, 0}));  // brown, not dark yellow
  EXPECT_EQ(c[7], (Rgb{170, 170, 170}));
  EXPECT_EQ(c[8], (Rgb{85, 85, 85}));
  EXPECT_EQ(c[15], (Rgb{255, 255, 255}));
}

}  // namespace
}  // namespace platform
