// Whatever a terminal answers to the palette probe, with keys typed in between.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/terminal/terminal_palette.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  for (bool final : {false, true}) {
    platform::PaletteProbeReply reply = platform::ParsePaletteProbe(bytes, final);
    if (reply.other.size() > size) abort();
    // Without an ESC there is no answer: every byte is a key typed meanwhile.
    if (final && bytes.find('\x1b') == std::string_view::npos && reply.other != bytes) abort();
  }
  return 0;
}
