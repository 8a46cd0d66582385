#pragma once
// How the display shows colours: through the terminal's own 16-colour palette
// where it can be re-programmed, in 24-bit colour while the DAC differs from the
// power-on palette where it cannot, and not at all on a monochrome screen. A pure
// function of the environment, the terminal's answer and the DAC, remembering
// between frames only what it last did.
#include <cstdint>
#include <optional>
#include <string>

#include "platform/screen/frame_renderer.h"
#include "platform/screen/text_colours.h"
#include "platform/terminal/terminal_palette.h"

namespace platform {

// What the environment says about the operator's terminal.
struct TerminalTraits {
  bool monochrome = false;     // video mode 7: the operator asked for no colour
  bool linux_console = false;  // TERM=linux: palette and cursor sequences of its own
};

// `term` is TERM's value, nullptr when unset.
TerminalTraits TraitsOf(uint8_t videoMode, const char* term);

// The palette method known without asking the terminal; nullopt: ask it.
std::optional<PaletteMethod> PaletteWithoutProbe(const TerminalTraits& traits);

// What the policy remembers from one frame to the next.
struct ColourMemory {
  std::optional<TextColours> programmed;  // the terminal's palette as we set it
  bool true_colour = false;               // frames are painted in 24 bits
  bool operator==(const ColourMemory&) const = default;
};

struct ColourInput {
  TerminalTraits traits;
  PaletteMethod palette = PaletteMethod::kNone;  // how the terminal's palette is set
  TextColours dac{};                             // the DAC's text colours now
  bool closing = false;  // the last frame, which stays on the terminal after the end
};

struct ColourChoice {
  ColourMode mode = ColourMode::kPc16;
  TextColours colours{};  // what kTrueColour paints with
  bool cursor_shapes = true;
  // Palette sequences to send ahead of the frame, "" when there are none; they
  // end in a rendition reset, so the pen's rendition is the terminal default.
  std::string palette;
  bool repaint = false;  // every cell must be painted again
  ColourMemory memory;   // to pass in with the next frame
};

ColourChoice ChooseColours(const ColourInput& input, const ColourMemory& memory);

}  // namespace platform
