// Any byte stream, cut into reads at any points and with any pauses, goes
// through the key decoder without a hang, a crash or a held byte left for good.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/terminal/key_decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  platform::KeyDecoder decoder("xterm");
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
