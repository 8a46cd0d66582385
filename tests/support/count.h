#pragma once
// How often a sequence stands in the bytes a program sent.
#include <cstddef>
#include <string>

namespace platform_test {

// Overlapping places count each.
inline size_t Count(const std::string& bytes, const std::string& what) {
  size_t count = 0;
  for (size_t at = bytes.find(what); at != std::string::npos; at = bytes.find(what, at + 1))
    ++count;
  return count;
}

}  // namespace platform_test
