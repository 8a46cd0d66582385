// A caller's bytes of any kind through the telnet layer: data out, answers
// queued, nothing grows past what came in by more than the answers take.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/line/telnet_filter.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  platform::TelnetFilter filter;
  filter.Start();
  std::string received;
  std::string replies = filter.TakeReplies();
  size_t pos = 0;
  while (pos < size) {
    size_t length = (data[pos] % 64) + 1;
    ++pos;
    if (length > size - pos) length = size - pos;
    filter.Receive(data + pos, length, received);
    replies += filter.TakeReplies();
    pos += length;
  }
  // Data never comes out longer than it went in.
  if (received.size() > size) abort();
  std::string sent;
  filter.Send(data, size, sent);
  // Sent data is the data with each 0xFF doubled, nothing else.
  std::string doubled;
  for (size_t i = 0; i < size; ++i) {
    doubled.push_back(static_cast<char>(data[i]));
    if (data[i] == 0xFF) doubled.push_back('\xff');
  }
  if (sent != doubled) abort();
  return 0;
}
