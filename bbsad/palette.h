#pragma once
// The palette and retrace services: the DAC through its ports, one retrace wait
// per step of a fade, and the palette found at start to fade back up to.
#include <cstdint>

#include "platform/screen/vga_dac.h"

namespace bbsad {

// Returns at the start of the next vertical retrace (the following one when
// called during a retrace).
void WaitRetrace();
void ReadDacEntry(uint8_t index, uint8_t& red, uint8_t& green, uint8_t& blue);
void WriteDacEntry(uint8_t index, uint8_t red, uint8_t green, uint8_t blue);

// Takes the DAC as it stands into SavedPalette(); must come before the first FadeIn.
void SavePalette();
void SetBlackPalette();
// 64 steps of one frame each, every component one level nearer its target.
void FadeIn();
void FadeOut();

const platform::DacPalette& SavedPalette();

}  // namespace bbsad
