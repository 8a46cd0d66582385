#pragma once
// The real monotonic clock in milliseconds, for the bounds of a test's waits.
#include <time.h>

#include <cstdint>

namespace platform_test {

inline int64_t NowMs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

}  // namespace platform_test
