// Any byte stream, cut into reads at any points and with any pauses, goes
// through the key decoder without a hang, a crash or a held byte left for good.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/terminal/key_decoder.h"

namespace {

// Plain typing (printable ASCII, Enter, Tab) is no sequence: it comes out as it went in.
bool PlainTyping(const uint8_t* data, size_t size) {
  for (size_t i = 0; i < size; ++i)
    if (!((data[i] >= 0x20 && data[i] < 0x7F) || data[i] == '\r' || data[i] == '\t')) return false;
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  platform::KeyDecoder decoder;
  if (PlainTyping(data, size)) {
    decoder.Push(std::string_view(reinterpret_cast<const char*>(data), size), 0);
    for (size_t i = 0; i < size; ++i)
      if (decoder.NextCode(0) != data[i]) abort();
    if (decoder.NextCode(0) != -1) abort();
    return 0;
  }
  int64_t now = 0;
  size_t pos = 0;
  // Each read: a control byte gives its length (low 5 bits) and the pause
  // before it (high 3 bits, up to twice the ESC wait).
  while (pos < size) {
    uint8_t control = data[pos++];
    size_t length = (control & 0x1F) + 1;
    if (length > size - pos) length = size - pos;
    now += (control >> 5) * (platform::kEscapeWaitMs / 3);
    decoder.Push(std::string_view(reinterpret_cast<const char*>(data + pos), length), now);
    pos += length;
    while (decoder.NextCode(now) >= 0) {
    }
    int wait = decoder.PendingTimeoutMs(now);
    if (wait > platform::kEscapeWaitMs) abort();
  }
  now += platform::kEscapeWaitMs;
  while (decoder.NextCode(now) >= 0) {
  }
  if (decoder.PendingTimeoutMs(now) != -1) abort();  // held after its time
  return 0;
}
