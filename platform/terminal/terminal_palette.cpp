#include "platform/terminal/terminal_palette.h"

#include <cstdio>

namespace platform {
namespace {

// The Linux console takes one entry a sequence.
std::string LinuxConsoleEntry(int index, const Rgb& c) {
  char buf[16];
  snprintf(buf, sizeof buf, "\x1b]P%x%02x%02x%02x", index, c.red, c.green, c.blue);
  return buf;
}

// One OSC 4 carries any number of entries; xterm redraws its window once a
// sequence, so a whole update goes in one.
std::string Osc4Pair(int index, const Rgb& c) {
  char buf[24];
  snprintf(buf, sizeof buf, ";%d;rgb:%02x/%02x/%02x", index, c.red, c.green, c.blue);
  return buf;
}

// Length of the answer starting at `at` (ESC ] ... BEL or ESC \, or ESC [ ? ... final),
// 0 when none starts there, -1 when one starts but has not ended.
long AnswerLength(std::string_view bytes, size_t at, bool& is_osc, bool& is_da1) {
  is_osc = is_da1 = false;
  if (bytes[at] != '\x1b' || at + 1 >= bytes.size()) {
    return bytes[at] == '\x1b' ? -1 : 0;
  }
  if (bytes[at + 1] == ']') {
    is_osc = true;
    for (size_t i = at + 2; i < bytes.size(); ++i) {
      if (bytes[i] == '\x07') return static_cast<long>(i + 1 - at);
      if (bytes[i] == '\x1b') {
        if (i + 1 >= bytes.size()) return -1;
        if (bytes[i + 1] == '\\') return static_cast<long>(i + 2 - at);
      }
    }
    return -1;
  }
  if (bytes[at + 1] == '[') {
    if (at + 2 >= bytes.size()) return -1;
    if (bytes[at + 2] != '?') return 0;
    for (size_t i = at + 3; i < bytes.size(); ++i) {
      unsigned char b = static_cast<unsigned char>(bytes[i]);
      if (b >= 0x40 && b <= 0x7E) {
        is_da1 = b == 'c';
        return static_cast<long>(i + 1 - at);
      }
    }
    return -1;
  }
  return 0;
}

// "rgb:R/G/B" with one to four hex digits a component, as xterm answers.
std::optional<Rgb> ParseRgbSpec(std::string_view spec) {
  if (spec.substr(0, 4) != "rgb:") return std::nullopt;
  spec.remove_prefix(4);
  uint8_t parts[3] = {0, 0, 0};
  for (int i = 0; i < 3; ++i) {
    size_t end = spec.find('/');
    std::string_view digits = i < 2 ? spec.substr(0, end) : spec;
    if ((i < 2 && end == std::string_view::npos) || digits.empty() || digits.size() > 4)
      return std::nullopt;
    unsigned value = 0;
    for (char c : digits) {
      int d = (c >= '0' && c <= '9')   ? c - '0'
              : (c >= 'a' && c <= 'f') ? c - 'a' + 10
              : (c >= 'A' && c <= 'F') ? c - 'A' + 10
                                       : -1;
      if (d < 0) return std::nullopt;
      value = value * 16 + static_cast<unsigned>(d);
    }
    unsigned top = (1u << (4 * digits.size())) - 1;
    parts[i] = static_cast<uint8_t>(value * 255 / top);
    if (i < 2) spec.remove_prefix(end + 1);
  }
  return Rgb{parts[0], parts[1], parts[2]};
}

// An answer to OSC 10 or 11: ESC ] 1x ; rgb:... then BEL or ESC backslash.
void TakeDefaultColour(std::string_view answer, PaletteProbeReply& reply) {
  size_t at = answer.find("]1");
  if (at == std::string_view::npos || at + 4 > answer.size() || answer[at + 3] != ';') return;
  char which = answer[at + 2];
  if (which != '0' && which != '1') return;
  std::string_view spec = answer.substr(at + 4);
  while (!spec.empty() && (spec.back() == '\x07' || spec.back() == '\\' || spec.back() == '\x1b'))
    spec.remove_suffix(1);
  std::optional<Rgb> colour = ParseRgbSpec(spec);
  if (!colour) return;
  (which == '0' ? reply.foreground : reply.background) = colour;
}

std::string RgbSpec(const Rgb& c) {
  char buf[16];
  snprintf(buf, sizeof buf, "rgb:%02x/%02x/%02x", c.red, c.green, c.blue);
  return buf;
}

}  // namespace

std::string SetDefaultColours(const std::optional<Rgb>& foreground,
                              const std::optional<Rgb>& background) {
  if (foreground && background)
    return "\x1b]10;" + RgbSpec(*foreground) + ";" + RgbSpec(*background) + "\x07";
  if (foreground) return "\x1b]10;" + RgbSpec(*foreground) + "\x07";
  if (background) return "\x1b]11;" + RgbSpec(*background) + "\x07";
  return "";
}

std::string ProgramPalette(PaletteMethod method, const TextColours& colours,
                           std::optional<TextColours>& shown) {
  if (method == PaletteMethod::kNone) return "";
  std::string out;
  for (int pc = 0; pc < 16; ++pc) {
    if (shown && (*shown)[pc] == colours[pc]) continue;
    if (method == PaletteMethod::kLinuxConsole) {
      out += LinuxConsoleEntry(TerminalColourIndex(pc), colours[pc]);
    } else {
      out += Osc4Pair(TerminalColourIndex(pc), colours[pc]);
    }
  }
  shown = colours;
  if (method == PaletteMethod::kOsc4 && !out.empty()) out = "\x1b]4" + out + "\x07";
  return out;
}

std::string ResetPalette(PaletteMethod method) {
  switch (method) {
    case PaletteMethod::kOsc4:
      return "\x1b]104\x07";
    case PaletteMethod::kLinuxConsole:
      return "\x1b]R";
    default:
      return "";
  }
}

PaletteProbeReply ParsePaletteProbe(std::string_view bytes, bool final) {
  PaletteProbeReply reply;
  size_t at = 0;
  while (at < bytes.size()) {
    bool is_osc = false;
    bool is_da1 = false;
    long length = AnswerLength(bytes, at, is_osc, is_da1);
    if (length < 0) {
      // Once the wait is over, what could still be a key (ESC, ESC [) is one; a
      // started answer is dropped. Before that, more bytes are waited for.
      std::string_view rest = bytes.substr(at);
      if (final && (rest == "\x1b" || rest == "\x1b[")) reply.other += rest;
      break;
    }
    if (length == 0) {
      reply.other += bytes[at++];
      continue;
    }
    std::string_view answer = bytes.substr(at, static_cast<size_t>(length));
    // Matched loosely: some multiplexers leave out the colour's number.
    if (is_osc && answer.find("]4;") != std::string_view::npos) reply.osc4 = true;
    if (is_osc) TakeDefaultColour(answer, reply);
    if (is_da1) reply.complete = true;
    at += static_cast<size_t>(length);
  }
  return reply;
}

}  // namespace platform
