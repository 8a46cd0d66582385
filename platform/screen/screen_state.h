#pragma once
// The screen room's state, all of it: the video memory, the local console that
// writes through it and the DAC's registers. Created on first use, reached
// through TheScreen(), rebuilt by one reset for tests.
#include <cstdint>

#include "platform/screen/local_console.h"
#include "platform/screen/screen_cells.h"
#include "platform/screen/vga_dac.h"

namespace platform {

struct DacState {
  DacPalette palette = DefaultVgaPalette();
  uint8_t read_index = 0;
  int read_component = 0;
  uint8_t write_index = 0;
  int write_component = 0;
  bool read_mode = false;
  uint64_t generation = 0;
  // The retrace bit as last read, so a poll that sees no change can sleep.
  int last_status = -1;
};

struct ScreenState {
  ScreenCells video;  // segment B800h (or B000h) on a PC
  LocalConsole console{video};
  DacState dac;
};

ScreenState& TheScreen();
// Power-on state: blank video memory, the whole-screen window, the default
// palette; and the process room below reset too.
void ResetScreenForTests();

}  // namespace platform
