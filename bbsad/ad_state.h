#pragma once
// What bbsad keeps for its whole run, in one place.
#include "platform/screen/vga_dac.h"

namespace platform {
class Keyboard;
}

namespace bbsad {

struct AdState {
  // The palette found at start, which the fades climb back up to.
  platform::DacPalette saved_palette{};
  // The keyboard that had something to read at start (a terminal, keys piped
  // in); once that has ended, no key can come from it.
  const platform::Keyboard* keyboard_with_input = nullptr;
  // The show had a terminal to show to at start, so it can lose it.
  bool had_terminal = false;
};

// The process's one advertisement state.
AdState& TheAd();
// Back to the state at process start, for tests.
void ResetAdForTests();

}  // namespace bbsad
