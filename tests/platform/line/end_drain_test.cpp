// The last drain at the end of the process: what was queued for the caller
// reaches him on every end, and a caller who reads nothing cannot hold the end up.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <string>

#include "platform/line/serial_standin.h"
#include "platform/process/process_exit.h"
#include "support/child_end.h"

namespace platform {
namespace {

// How a child ended, -1 when it was still running after the wait (then killed).
int WaitBounded(pid_t pid, int seconds) {
  for (int i = 0; i < seconds * 100; ++i) {
    int status = 0;
    if (waitpid(pid, &status, WNOHANG) == pid) return platform_test::EndCode(status);
    usleep(10000);
  }
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
  return -1;
}

std::string ReadToEnd(int fd) {
  std::string got;
  char buf[4096];
  for (;;) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, 5000) <= 0) break;
    ssize_t n = read(fd, buf, sizeof buf);
    if (n <= 0) break;
    got.append(buf, static_cast<size_t>(n));
  }
  return got;
}

struct EndCase {
  const char* name;
  bool reads;       // the caller reads what comes
  bool terminated;  // SIGTERM came before the text was queued
  size_t bytes;     // how much is queued before the end
  int code;         // the end taken
};

void PrintTo(const EndCase& e, std::ostream* os) {
  *os << e.name;
}

class EndDrain : public ::testing::TestWithParam<EndCase> {};

TEST_P(EndDrain, QueuedTextGoesOutFirstWithinABound) {
  const EndCase& c = GetParam();
  int fds[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
  std::string text;
  for (size_t i = 0; i < c.bytes; ++i) text.push_back(static_cast<char>('a' + i % 26));
  pid_t pid = fork();
  if (pid == 0) {
    close(fds[1]);
    setenv("VANDREL_COM1", ("fd:" + std::to_string(fds[0])).c_str(), 1);
    InstallSignalHandlers();
    static SerialStandIn stand_in(true);
    if (stand_in.Initialise(0) != kFossilSignature) _exit(90);
    if (c.terminated) raise(SIGTERM);
    for (char ch : text) stand_in.Transmit(0, static_cast<uint8_t>(ch));
    EndProcess(c.code);
  }
  close(fds[0]);
  std::string got;
  if (c.reads) got = ReadToEnd(fds[1]);
  // A bound, not a speed: a child that never ends is the fault.
  EXPECT_EQ(WaitBounded(pid, 10), c.code);
  if (c.reads) {
    EXPECT_EQ(got, text);
  }
  close(fds[1]);
}

INSTANTIATE_TEST_SUITE_P(
    Ends, EndDrain,
    ::testing::Values(EndCase{"FatalErrorAfterAShortText", true, false, 40, 101},
                      EndCase{"FatalErrorAfterALongText", true, false, 100000, 101},
                      EndCase{"SignalledEndStillSends", true, true, 5000, 143},
                      EndCase{"CallerWhoReadsNothing", false, true, 4 << 20, 143}),
    [](const auto& info) { return std::string(info.param.name); });

// The flush before the line is closed: the caller's side is full (he stopped
// reading long ago), and the flush still returns.
TEST(EndDrain, FlushGivesUpOnACallerWhoStoppedReading) {
  int fds[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
  pid_t pid = fork();
  if (pid == 0) {
    close(fds[1]);
    setenv("VANDREL_COM1", ("fd:" + std::to_string(fds[0])).c_str(), 1);
    static SerialStandIn stand_in(true);
    if (stand_in.Initialise(0) != kFossilSignature) _exit(90);
    char block[4096] = {};
    while (send(fds[0], block, sizeof block, MSG_DONTWAIT) > 0) {
    }
    for (char ch : std::string("bye")) stand_in.Transmit(0, static_cast<uint8_t>(ch));
    stand_in.Flush(0);
    _exit(7);
  }
  close(fds[0]);
  EXPECT_EQ(WaitBounded(pid, 10), 7);
  close(fds[1]);
}

}  // namespace
}  // namespace platform
