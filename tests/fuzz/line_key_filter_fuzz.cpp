// Any bytes from a caller, cut into reads at any points and with any pauses, go
// through the line's key filter without growing, and nothing is held past its wait.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/line/line_key_filter.h"
#include "timed_reads.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  platform::LineKeyFilter filter;
  std::string out;
  std::string sent;
  int64_t now = ForEachTimedRead(data, size, [&](std::string_view read, int64_t at) {
    filter.Push(read, at, out);
    sent += read;
    if (filter.PendingTimeout(at).value > platform::kEscapeWaitMs) abort();
  });
  filter.Release(now + platform::kEscapeWaitMs, out);
  if (filter.PendingTimeout(now + platform::kEscapeWaitMs) != platform::kNoTimeLimit)
    abort();  // held too long
  if (out.size() > sent.size()) abort();
  // Without an ESC nothing is a sequence: every byte passes as it came.
  if (sent.find('\x1b') == std::string::npos && out != sent) abort();
  return 0;
}
