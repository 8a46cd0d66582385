// The ends of a call that a sysop or an unlucky caller brings about: a signal
// while the caller has stopped reading, a caller who reads nothing until the
// inactivity limit, a hang-up or a signal during the title. Each ends in time,
// with its code, the lock gone, the drop file rewritten and the records as they
// were.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "e2e/harness.h"
#include "e2e/module_game.h"

namespace e2e {
namespace {

enum class Line { kStdioPty, kSocket, kDevicePty };

struct EndCase {
  const char* name;
  Line line;
  bool stall;   // the caller stops reading while screens are sent
  int signal;   // 0: the door's own limit ends the call
  bool faster;  // on a clock a hundred times as fast
  int code;
  int within_ms;       // from the signal (or the stall) to the end
  int minutes;         // left at the start
  int fewest_minutes;  // line 5 of the drop file afterwards, at least
};

void PrintTo(const EndCase& c, std::ostream* os) {
  *os << c.name;
}

constexpr int kMinutes = 30;
constexpr int kSpeed = 38400;

int64_t Now() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2)
    lines.push_back(text.substr(start, end - start));
  lines.push_back(text.substr(start));
  return lines;
}

// Keys that draw screens (the hut, and back out), so that output backs up.
std::string ScreenKeys() {
  std::string keys;
  for (int i = 0; i < 4000; ++i) keys += i % 2 ? 'n' : 'e';
  return keys;
}

// Reads the caller's side until `text` came (false after timeoutMs), pumping the
// program's other screens meanwhile.
bool ReadUntil(Program& program, int fd, const std::string& text, int timeoutMs) {
  std::string seen;
  for (int64_t start = Now(); Now() - start < timeoutMs;) {
    program.Pump(20);
    char buf[4096];
    ssize_t n;
    while ((n = read(fd, buf, sizeof buf)) > 0) seen.append(buf, static_cast<size_t>(n));
    if (seen.find(text) != std::string::npos) return true;
  }
  return false;
}

// Bytes sent to the caller that he has not read.
int Unread(int fd) {
  int n = 0;
  return ioctl(fd, FIONREAD, &n) == 0 ? n : -1;
}

class SafeEnd : public ::testing::TestWithParam<EndCase> {};

TEST_P(SafeEnd, EndsInTimeLeavingFilesInOrder) {
  const EndCase& c = GetParam();
  std::vector<std::pair<std::string, std::string>> faster = FasterClock(100);
  if (c.faster && faster.empty()) GTEST_SKIP() << "faketime is not installed";
  TempDir dir;
  WriteSampleGame(dir, kSpeed);
  WriteFile(dir.File("Info.1"), DropFile(0, c.minutes, "Dragon", kSpeed));
  const std::string drop = ReadFile(dir.File("Info.1"));
  const std::string players = ReadFile(dir.File("Player.Dat"));
  ProgramOptions options{
      .path = VANDREL_BIN, .args = {"1"}, .cwd = dir.Path(), .env = {{"NO_COLOR", ""}}};
  if (c.faster) options.env.insert(options.env.end(), faster.begin(), faster.end());
  Pty pty;
  int caller = -1;  // the caller's end
  int node_end = -1;
  switch (c.line) {
    case Line::kStdioPty:
      pty = OpenPty();
      options.operator_terminal = false;
      options.stdin_fd = options.stdout_fd = pty.slave;
      caller = pty.master;
      break;
    case Line::kDevicePty:
      pty = OpenPty();
      options.env.push_back({"VANDREL_COM1", pty.slave_name});
      caller = pty.master;
      break;
    case Line::kSocket: {
      int fds[2];
      ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
      // Small buffers: the line is full after a few screens.
      int small = 4096;
      setsockopt(fds[1], SOL_SOCKET, SO_SNDBUF, &small, sizeof small);
      setsockopt(fds[0], SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
      caller = fds[0];
      node_end = fds[1];
      options.keep_fds = {node_end};
      options.env.push_back({"VANDREL_COM1", "fd:" + std::to_string(node_end)});
      break;
    }
  }
  Program vandrel(options);
  if (node_end >= 0) close(node_end);
  if (pty.slave >= 0 && c.line == Line::kStdioPty) {
    close(pty.slave);
    pty.slave = -1;
  }
  fcntl(caller, F_SETFL, O_NONBLOCK);

  // The caller reads until the forest is up.
  ASSERT_TRUE(ReadUntil(vandrel, caller, c.stall ? "Saboteur For Hire" : "The Vandrel", 10000))
      << vandrel.Operator().Text();
  if (c.stall) {
    // The keys wait in the line until the door reads them; from now on the
    // caller reads nothing back. The line is stalled once what he has not read
    // stops growing.
    std::string keys = ScreenKeys();
    ssize_t sent = write(caller, keys.data(), keys.size());
    ASSERT_GT(sent, 0);
    int last = -1;
    int64_t steady_since = Now();
    for (int64_t start = Now(); Now() - start < 15000;) {
      vandrel.Pump(50);
      int unread = Unread(caller);
      if (unread != last) {
        last = unread;
        steady_since = Now();
      } else if (unread > 2048 && Now() - steady_since > 700) {
        break;
      }
    }
    ASSERT_GT(last, 2048) << "the caller's side never filled";
    ASSERT_FALSE(vandrel.Exited());
  }
  if (c.signal) vandrel.Signal(c.signal);
  int64_t from = Now();
  int code = vandrel.WaitExit(c.within_ms + 5000);
  int64_t took = Now() - from;

  EXPECT_EQ(code, c.code) << vandrel.Operator().Text();
  EXPECT_LE(took, c.within_ms) << "ended " << took << " ms after";
  EXPECT_FALSE(FileExists(dir.File("Inuse.Flg"))) << "lock left behind";
  EXPECT_EQ(ReadFile(dir.File("Player.Dat")), players);
  // The drop file: every line as it came, but the minutes left.
  std::vector<std::string> before = Lines(drop), after = Lines(ReadFile(dir.File("Info.1")));
  ASSERT_EQ(after.size(), before.size());
  for (size_t i = 0; i < before.size(); ++i) {
    if (i == 4) continue;
    EXPECT_EQ(after[i], before[i]) << "line " << i + 1;
  }
  int minutes = std::stoi(after[4]);
  EXPECT_LE(minutes, c.minutes);
  EXPECT_GE(minutes, c.fewest_minutes);
  close(caller);
  if (pty.slave >= 0) close(pty.slave);
}

INSTANTIATE_TEST_SUITE_P(
    Ends, SafeEnd,
    ::testing::Values(EndCase{"TermWithTheCallerNotReadingOnStdio", Line::kStdioPty, true, SIGTERM,
                              false, 128 + SIGTERM, 1000, kMinutes, kMinutes - 1},
                      EndCase{"TermWithTheCallerNotReadingOnASocket", Line::kSocket, true, SIGTERM,
                              false, 128 + SIGTERM, 1000, kMinutes, kMinutes - 1},
                      EndCase{"CallerNotReadingEndedByInactivity", Line::kDevicePty, true, 0, true,
                              0, 30000, kMinutes, kMinutes - 15},
                      EndCase{"CallerNotReadingEndedByTheTimeLimit", Line::kDevicePty, true, 0,
                              true, 0, 30000, 3, 0},
                      EndCase{"HangupDuringTheTitle", Line::kDevicePty, false, SIGHUP, false, 0,
                              1000, kMinutes, kMinutes - 1},
                      EndCase{"TermDuringTheTitle", Line::kDevicePty, false, SIGTERM, false,
                              128 + SIGTERM, 1000, kMinutes, kMinutes - 1}),
    [](const auto& info) { return std::string(info.param.name); });

// A caller floods the node with keys it drops (Ctrl-A at a name prompt) for as
// long as he likes: what the node keeps does not grow with what he sends, and
// it still answers. The old receive buffer kept every byte taken.
TEST(DroppedKeyFlood, KeepsTheNodeSmallAndAnswering) {
  TempDir dir;
  WriteSampleGame(dir, kSpeed);
  const std::string players = ReadFile(dir.File("Player.Dat"));
  int fds[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
  // Small buffers: what was written is what the node has taken, within a few KiB.
  int small = 4096;
  setsockopt(fds[0], SOL_SOCKET, SO_SNDBUF, &small, sizeof small);
  setsockopt(fds[1], SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
  // Under AddressSanitizer freed memory is held back a while; the figure is
  // about what the node keeps, so nothing is held back.
  Program vandrel({.path = VANDREL_BIN,
                   .args = {"1"},
                   .cwd = dir.Path(),
                   .env = {{"NO_COLOR", ""},
                           {"ASAN_OPTIONS", "quarantine_size_mb=0"},
                           {"VANDREL_COM1", "fd:" + std::to_string(fds[1])}},
                   .keep_fds = {fds[1]}});
  close(fds[1]);
  vandrel.AttachCallerFd(fds[0]);
  ASSERT_TRUE(vandrel.WaitForText(vandrel.Caller(), kForest, 10000)) << vandrel.Caller().Text();
  vandrel.SendCaller("e");
  ASSERT_TRUE(vandrel.WaitForText(vandrel.Caller(), kHut, 5000));
  vandrel.SendCaller("h");
  ASSERT_TRUE(vandrel.WaitForText(vandrel.Caller(), kMenu, 5000));
  vandrel.SendCaller("d");
  ASSERT_TRUE(vandrel.WaitForText(vandrel.Caller(), " Who do you want to disfigure ? ", 5000));
  long before = ProcStatusNumber(vandrel.Pid(), "VmRSS:");  // KiB
  ASSERT_GT(before, 0);

  std::atomic<bool> stop{false};
  std::atomic<long long> written{0};
  std::thread writer([&] {
    const std::string flood(65536, '\x01');
    while (!stop) {
      ssize_t n = send(fds[0], flood.data(), flood.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
      if (n > 0)
        written += n;
      else
        usleep(500);
    }
  });
  constexpr long long kEnough = 16LL << 20;
  for (int64_t start = Now(); Now() - start < 10000 && written < kEnough;) vandrel.Pump(50);
  stop = true;
  writer.join();
  long peak = ProcStatusNumber(vandrel.Pid(), "VmHWM:");  // the peak so far
  ASSERT_GT(written, 256LL << 10) << "the node took too little to tell";
  long grew_kib = peak - before;
  EXPECT_LT(grew_kib, 8 * 1024) << "grew from " << before << " KiB to " << peak << " KiB";
#ifndef __SANITIZE_ADDRESS__
  // A buffer that kept the taken bytes would grow by at least as much as it took;
  // a MiB is left for the allocator's own ways. (Under AddressSanitizer its shadow
  // memory and allocator caches grow with the work, not with what the node keeps,
  // and a loaded machine takes few keys: only the plain build can tell.)
  EXPECT_LT(grew_kib, 1024 + written / 1024 / 8)
      << "grew " << grew_kib << " KiB while taking " << written / 1024 << " KiB";
#endif

  vandrel.SendCaller("archer\r");
  EXPECT_TRUE(vandrel.WaitForText(vandrel.Caller(), " You mean Dark Archer ? (Y/N)", 10000))
      << vandrel.Caller().Text();
  vandrel.Signal(SIGTERM);
  EXPECT_EQ(vandrel.WaitExit(5000), 128 + SIGTERM);
  EXPECT_FALSE(FileExists(dir.File("Inuse.Flg")));
  EXPECT_EQ(ReadFile(dir.File("Player.Dat")), players);
}

}  // namespace
}  // namespace e2e
