#pragma once
// Cuts a fuzz input into reads with pauses between them: each read starts with a
// control byte that gives its length (low 5 bits) and the pause before it (high
// 3 bits, up to twice the ESC wait). `read(bytes, now)` is called for each.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/screen/control_sequence.h"

template <typename ReadFunction>
int64_t ForEachTimedRead(const uint8_t* data, size_t size, ReadFunction read) {
  int64_t now = 0;
  size_t pos = 0;
  while (pos < size) {
    uint8_t control = data[pos++];
    size_t length = (control & 0x1F) + 1;
    if (length > size - pos) length = size - pos;
    now += (control >> 5) * (platform::kEscapeWaitMs / 3);
    read(std::string_view(reinterpret_cast<const char*>(data + pos), length), now);
    pos += length;
  }
  return now;
}
