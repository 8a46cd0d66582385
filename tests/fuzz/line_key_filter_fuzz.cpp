// Any bytes from a caller, cut into reads at any points and with any pauses, go
// through the line's key filter without growing, and nothing is held past its wait.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/line/line_key_filter.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  platform::LineKeyFilter filter;
  std::string out;
  std::string sent;
  int64_t now = 0;
  size_t pos = 0;
  // Each read: a control byte gives its length (low 5 bits) and the pause
  // before it (high 3 bits, up to twice the ESC wait).
  while (pos < size) {
    uint8_t control = data[pos++];
    size_t length = (control & 0x1F) + 1;
    if (length > size - pos) length = size - pos;
    now += (control >> 5) * (platform::kEscapeWaitMs / 3);
    std::string_view read(reinterpret_cast<const char*>(data + pos), length);
    filter.Push(read, now, out);
    sent += read;
    pos += length;
    if (filter.PendingTimeoutMs(now) > platform::kEscapeWaitMs) abort();
  }
  filter.Release(now + platform::kEscapeWaitMs, out);
  if (filter.PendingTimeoutMs(now + platform::kEscapeWaitMs) != -1) abort();  // held too long
  if (out.size() > sent.size()) abort();
  // Without an ESC nothing is a sequence: every byte passes as it came.
  if (sent.find('\x1b') == std::string::npos && out != sent) abort();
  return 0;
}
