// A call cut short by a signal is made again; any other failure is handed back.
#include "platform/process/retry.h"

#include <gtest/gtest.h>

#include <vector>

namespace platform {
namespace {

TEST(RetryOnEintr, RepeatsOnlyCallsCutShortBySignals) {
  struct Case {
    const char* what;
    std::vector<int> errnos;  // per call: 0 succeeds (returns the call's number)
    int result;
    size_t calls;
  };
  const Case cases[] = {
      {"success at once", {0}, 1, 1},
      {"two signals, then success", {EINTR, EINTR, 0}, 3, 3},
      {"another error is handed back", {EAGAIN, 0}, -1, 1},
      {"a signal, then another error", {EINTR, ENOSPC, 0}, -1, 2},
  };
  for (const Case& c : cases) {
    size_t calls = 0;
    int result = RetryOnEintr([&] {
      int err = c.errnos[calls++];
      if (err == 0) return static_cast<int>(calls);
      errno = err;
      return -1;
    });
    int err = errno;
    EXPECT_EQ(result, c.result) << c.what;
    EXPECT_EQ(calls, c.calls) << c.what;
    if (c.result < 0) {
      EXPECT_EQ(err, c.errnos[c.calls - 1]) << c.what;
    }
  }
}

}  // namespace
}  // namespace platform
