#pragma once
// What the terminal showed before the display took it over can fade with the
// palette: its indexed colours are the palette's, and its default colours are
// lowered by as many levels as the text colours have come down since the start.
#include <optional>

#include "platform/screen/text_colours.h"
#include "platform/screen/vga_dac.h"

namespace platform {

// The most levels (of 63) any text colour component of `now` lies below `start`.
int FadeLevels(const DacPalette& start, const DacPalette& now);
// The colour `levels` DAC levels darker, as a DAC fade step would make it.
Rgb Dimmed(const Rgb& colour, int levels);

}  // namespace platform
