#pragma once
// The real monotonic clock in milliseconds, for the bounds of a test's waits
// (whatever clock the test installed for the code under test).
#include <cstdint>

#include "platform/process/clock.h"

namespace platform_test {

inline int64_t NowMs() {
  return platform::SystemClock().MonotonicMs();
}

}  // namespace platform_test
