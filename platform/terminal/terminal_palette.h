#pragma once
// Showing the DAC's text colours by re-programming the terminal's own 16-colour
// palette: OSC 4 where the terminal answered the probe for it, the Linux
// console's private sequences there. Bytes only; nothing here touches a device.
#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "platform/screen/text_colours.h"

namespace platform {

enum class PaletteMethod {
  kNone,          // no palette sequences: colours are painted in 24 bits instead
  kOsc4,          // ESC ] 4 ; n ; rgb:rr/gg/bb [; n ; rgb:...] BEL, reset by OSC 104
  kLinuxConsole,  // ESC ] P n rrggbb, reset by ESC ] R
};

// Sets the terminal colours that differ from `shown` (all of them when there is
// none yet) and records them there: one OSC 4 with every changed entry, or the
// Linux console's sequences back to back. Empty when nothing changed.
std::string ProgramPalette(PaletteMethod method, const TextColours& colours,
                           std::optional<TextColours>& shown);
// Puts the terminal's own palette back.
std::string ResetPalette(PaletteMethod method);

// The terminal's 16 colours as it answered the probe, by its own colour number
// (ANSI order); an entry it did not tell is empty.
using AnsweredPalette = std::array<std::optional<Rgb>, 16>;
// Sets the terminal's colours back to what it answered: one OSC 4 with every
// entry it told, after a reset of the palette when it did not tell them all.
// The Linux console, which is never asked, is reset.
std::string RestorePalette(PaletteMethod method, const AnsweredPalette& answered);

// Asks for the 16 colours (OSC 4), with `defaults` also for the default
// foreground and background (OSC 10, 11), and then for the device attributes
// (DA1), which every terminal answers, so that answer ends the wait.
std::string PaletteProbe(bool defaults);

struct PaletteProbeReply {
  bool complete = false;          // the DA1 answer has come
  bool osc4 = false;              // the terminal answered the colour query
  AnsweredPalette entries;        // the colours it told
  std::optional<Rgb> foreground;  // the default colours, where it told them
  std::optional<Rgb> background;
  std::string other;  // bytes that are no answer: keys typed meanwhile
};

// Sets the terminal's default foreground and background in one sequence (either
// may be missing); "" when neither is given.
std::string SetDefaultColours(const std::optional<Rgb>& foreground,
                              const std::optional<Rgb>& background);

// Sorts what the terminal sent after the probe. With `final` (the wait is over),
// an answer cut short is dropped; otherwise it waits for more.
PaletteProbeReply ParsePaletteProbe(std::string_view bytes, bool final);

}  // namespace platform
