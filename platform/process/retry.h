#pragma once
// System calls that a signal cuts short are made again: the signal is seen
// through its flag, never as a failed read or write.
#include <cerrno>

namespace platform {

// call() again for as long as it fails with EINTR; its last result.
template <typename Call>
auto RetryOnEintr(Call call) {
  for (;;) {
    auto result = call();
    if (result >= 0 || errno != EINTR) return result;
  }
}

}  // namespace platform
