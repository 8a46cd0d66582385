// Any byte stream, cut into reads at any points and with any pauses, goes
// through the key decoder without a hang, a crash or a held byte left for good.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/terminal/key_decoder.h"
#include "timed_reads.h"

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
  int64_t now = ForEachTimedRead(data, size, [&](std::string_view read, int64_t at) {
    decoder.Push(read, at);
    while (decoder.NextCode(at) >= 0) {
    }
    if (decoder.PendingTimeout(at).value > platform::kEscapeWaitMs) abort();
  });
  now += platform::kEscapeWaitMs;
  while (decoder.NextCode(now) >= 0) {
  }
  if (decoder.PendingTimeout(now) != platform::kNoTimeLimit) abort();  // held after its time
  return 0;
}
