// A descriptor has one owner: moving hands it on, the last owner closes it once.
#include "platform/process/unique_fd.h"

#include <fcntl.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <utility>

namespace platform {
namespace {

bool IsOpen(int fd) {
  return fcntl(fd, F_GETFD) != -1;
}

TEST(UniqueFd, MovingHandsOnAndTheLastOwnerClosesOnce) {
  int raw = open("/dev/null", O_RDONLY | O_CLOEXEC);
  ASSERT_GE(raw, 0);
  {
    UniqueFd first(raw);
    UniqueFd second = std::move(first);
    EXPECT_EQ(first.Get(), -1);
    EXPECT_EQ(second.Get(), raw);
    EXPECT_EQ(first.Close(), 0);  // nothing to close
    EXPECT_TRUE(IsOpen(raw));
  }
  EXPECT_FALSE(IsOpen(raw));
}

TEST(UniqueFd, CloseReportsItsResultAndLeavesNothingOpen) {
  int raw = open("/dev/null", O_RDONLY | O_CLOEXEC);
  ASSERT_GE(raw, 0);
  UniqueFd fd(raw);
  EXPECT_EQ(fd.Close(), 0);
  EXPECT_FALSE(IsOpen(raw));
  EXPECT_EQ(fd.Get(), -1);
  EXPECT_EQ(fd.Close(), 0);

  UniqueFd stale(raw);  // already closed: close fails with EBADF
  int result = stale.Close();
  int err = errno;
  EXPECT_EQ(result, -1);
  EXPECT_EQ(err, EBADF);
}

TEST(UniqueFd, AssigningClosesWhatWasHeld) {
  int a = open("/dev/null", O_RDONLY | O_CLOEXEC);
  int b = open("/dev/null", O_RDONLY | O_CLOEXEC);
  ASSERT_GE(a, 0);
  ASSERT_GE(b, 0);
  UniqueFd held(a);
  held = UniqueFd(b);
  EXPECT_FALSE(IsOpen(a));
  EXPECT_EQ(held.Get(), b);
}

}  // namespace
}  // namespace platform
