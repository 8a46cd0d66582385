#include "platform/terminal/colour_policy.h"

#include <cstring>

namespace platform {

TerminalTraits TraitsOf(uint8_t videoMode, const char* term) {
  TerminalTraits traits;
  traits.monochrome = videoMode == 7;
  traits.linux_console = term && strcmp(term, "linux") == 0;
  return traits;
}

std::optional<PaletteMethod> PaletteWithoutProbe(const TerminalTraits& traits) {
  if (traits.monochrome) return PaletteMethod::kNone;
  // Only the Linux console takes its own sequences, and it would show the query.
  if (traits.linux_console) return PaletteMethod::kLinuxConsole;
  return std::nullopt;
}

ColourChoice ChooseColours(const ColourInput& input, const ColourMemory& memory) {
  ColourChoice choice;
  choice.memory = memory;
  choice.cursor_shapes = !input.traits.linux_console;
  if (input.traits.monochrome) {
    choice.mode = ColourMode::kMonochrome;
    return choice;
  }
  // What stays after a 24-bit frame is shown as a reset palette would show it,
  // not in the faded colours of the moment.
  bool back_to_default = input.closing && input.palette == PaletteMethod::kNone;
  choice.colours = back_to_default ? DefaultTextColours() : input.dac;
  bool dac_is_default = choice.colours == DefaultTextColours();
  ColourMemory& next = choice.memory;
  if (input.palette != PaletteMethod::kNone) {
    // Once the palette has been shown, it is kept up, back to the default too.
    if (!dac_is_default || next.programmed) {
      std::string bytes = ProgramPalette(input.palette, choice.colours, next.programmed);
      // xterm shows the new colours only on further output.
      if (!bytes.empty()) choice.palette = bytes + "\x1b[m";
    }
  } else if (!dac_is_default) {
    next.true_colour = true;
  } else if (next.true_colour) {
    // Back at the standard palette: the terminal's own colours show it again, so
    // what stays on the screen carries plain colour indexes.
    next.true_colour = false;
    choice.repaint = true;
  }
  choice.mode = next.true_colour ? ColourMode::kTrueColour : ColourMode::kPc16;
  return choice;
}

}  // namespace platform
