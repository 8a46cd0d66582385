#include "platform/terminal/terminal_palette.h"

#include <cstdio>

namespace platform {
namespace {

constexpr int kAnsiOrder[8] = {0, 4, 2, 6, 1, 5, 3, 7};

int TerminalIndex(int pc) {
  return kAnsiOrder[pc & 7] | (pc & 8);
}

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

}  // namespace

std::string ProgramPalette(PaletteMethod method, const TextColours& colours,
                           std::optional<TextColours>& shown) {
  if (method == PaletteMethod::kNone) return "";
  std::string out;
  for (int pc = 0; pc < 16; ++pc) {
    if (shown && (*shown)[pc] == colours[pc]) continue;
    if (method == PaletteMethod::kLinuxConsole) {
      out += LinuxConsoleEntry(TerminalIndex(pc), colours[pc]);
    } else {
      out += Osc4Pair(TerminalIndex(pc), colours[pc]);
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
    if (is_da1) reply.complete = true;
    at += static_cast<size_t>(length);
  }
  return reply;
}

}  // namespace platform
