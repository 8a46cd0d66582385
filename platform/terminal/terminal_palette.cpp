#include "platform/terminal/terminal_palette.h"

#include <cstdio>
#include <string>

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

// An answer's text without the BEL or ESC backslash that ends it.
std::string_view WithoutTerminator(std::string_view text) {
  while (!text.empty() && (text.back() == '\x07' || text.back() == '\\' || text.back() == '\x1b'))
    text.remove_suffix(1);
  return text;
}

// An answer to OSC 4: ESC ] 4 ; n ; rgb:... [; n ; rgb:...] then BEL or ESC
// backslash. Pairs that name no colour of the 16 are passed over.
void TakePaletteEntries(std::string_view answer, PaletteProbeReply& reply) {
  size_t at = answer.find("]4;");
  if (at == std::string_view::npos) return;
  std::string_view rest = WithoutTerminator(answer.substr(at + 3));
  while (!rest.empty()) {
    size_t semicolon = rest.find(';');
    if (semicolon == std::string_view::npos) return;
    std::string_view number = rest.substr(0, semicolon);
    rest.remove_prefix(semicolon + 1);
    size_t end = rest.find(';');
    std::string_view spec = rest.substr(0, end);
    rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
    int index = -1;
    if (number.size() == 1 && number[0] >= '0' && number[0] <= '9') index = number[0] - '0';
    if (number.size() == 2 && number[0] == '1' && number[1] >= '0' && number[1] <= '5')
      index = 10 + number[1] - '0';
    std::optional<Rgb> colour = ParseRgbSpec(spec);
    if (index >= 0 && colour) reply.entries[index] = colour;
  }
}

// An answer to OSC 10 or 11: ESC ] 1x ; rgb:... then BEL or ESC backslash.
void TakeDefaultColour(std::string_view answer, PaletteProbeReply& reply) {
  size_t at = answer.find("]1");
  if (at == std::string_view::npos || at + 4 > answer.size() || answer[at + 3] != ';') return;
  char which = answer[at + 2];
  if (which != '0' && which != '1') return;
  std::string_view spec = WithoutTerminator(answer.substr(at + 4));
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

std::string RestorePalette(PaletteMethod method, const AnsweredPalette& answered) {
  if (method != PaletteMethod::kOsc4) return ResetPalette(method);
  std::string pairs;
  bool all = true;
  for (int index = 0; index < 16; ++index) {
    if (answered[index])
      pairs += Osc4Pair(index, *answered[index]);
    else
      all = false;
  }
  std::string out = all ? "" : ResetPalette(method);
  if (!pairs.empty()) out += "\x1b]4" + pairs + "\x07";
  return out;
}

std::string PaletteProbe(bool defaults) {
  std::string probe;
  for (int index = 0; index < 16; ++index) probe += "\x1b]4;" + std::to_string(index) + ";?\x07";
  if (defaults) probe += "\x1b]10;?\x07\x1b]11;?\x07";
  return probe + "\x1b[c";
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
    if (is_osc && answer.find("]4;") != std::string_view::npos) {
      reply.osc4 = true;
      TakePaletteEntries(answer, reply);
    }
    if (is_osc) TakeDefaultColour(answer, reply);
    if (is_da1) reply.complete = true;
    at += static_cast<size_t>(length);
  }
  return reply;
}

}  // namespace platform
