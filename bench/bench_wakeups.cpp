// How often a waiting node wakes up: a headless vandrel on a remote call over a
// pty (standard input and output), the caller thinking in the forest, measured by
// the node's voluntary context switches, first with nobody watching, then with a
// watcher attached; and what the watcher is sent, idle and for each key the caller
// types, beside what the caller's own line carries. Prints figures.
//   bench_wakeups [seconds]   (default 10 for each)
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "e2e/harness.h"
#include "platform/terminal/watch_protocol.h"
#include "support/abstract_socket.h"

namespace {

int ConnectWatcher(const std::string& directory) {
  std::string name = platform_test::NodeSocketName(directory, "1");
  int fd = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address;
  socklen_t length = platform::WatchSocketAddress(name, address);
  if (connect(fd, reinterpret_cast<sockaddr*>(&address), length) != 0) {
    close(fd);
    return -1;
  }
  std::string hello = platform::EncodeWatchMessage(
      platform::WatchMessage::kHello, platform::EncodeHello(platform::WatchMode::kView));
  if (write(fd, hello.data(), hello.size()) != static_cast<ssize_t>(hello.size())) {
    close(fd);
    return -1;
  }
  return fd;
}

// Reads what the watcher has been sent so far, waiting up to `ms` for more.
long ReadWatcher(int watcher, int ms) {
  long bytes = 0;
  pollfd p{watcher, POLLIN, 0};
  while (poll(&p, 1, ms) > 0) {
    char buf[65536];
    ssize_t n = read(watcher, buf, sizeof buf);
    if (n <= 0) break;
    bytes += n;
    ms = 0;
  }
  return bytes;
}

int64_t NowMs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

// Keeps the caller's pty and the watcher's socket read for `seconds` by the clock
// (a poll that returns early must not shorten the time); returns the node's
// wake-ups in that time and sets the seconds it really took.
long Measure(e2e::Program& node, int watcher, int seconds, long& bytes, double& took) {
  long before = e2e::ProcStatusNumber(node.Pid(), "voluntary_ctxt_switches:");
  const int64_t start = NowMs();
  const int64_t end = start + seconds * 1000;
  for (int64_t now = start; now < end; now = NowMs()) {
    node.Pump(static_cast<int>(std::min<int64_t>(watcher < 0 ? 100 : 50, end - now)));
    if (watcher < 0) continue;
    pollfd p{watcher, POLLIN, 0};
    if (poll(&p, 1, static_cast<int>(std::clamp<int64_t>(end - NowMs(), 0, 50))) > 0) {
      char buf[65536];
      ssize_t n = read(watcher, buf, sizeof buf);
      if (n > 0) bytes += n;
    }
  }
  long wakeups = e2e::ProcStatusNumber(node.Pid(), "voluntary_ctxt_switches:") - before;
  took = (NowMs() - start) / 1000.0;
  return wakeups;
}

}  // namespace

int main(int argc, char** argv) {
  int seconds = argc > 1 ? std::atoi(argv[1]) : 10;
  if (seconds <= 0) seconds = 10;
  e2e::TempDir dir;
  std::string make =
      std::string(TOOLS_DIR) + "/make_demo_game --remote 2400 " + dir.Path() + " >/dev/null";
  if (std::system(make.c_str()) != 0) {
    std::fprintf(stderr, "bench_wakeups: make_demo_game failed\n");
    return 1;
  }
  e2e::Pty line = e2e::OpenPty();
  e2e::Program node(e2e::ProgramOptions{.path = VANDREL_BIN,
                                        .args = {"1"},
                                        .cwd = dir.Path(),
                                        .env = {{"VANDREL_COM1", "stdio"}},
                                        .operator_terminal = false,
                                        .stdin_fd = line.slave,
                                        .stdout_fd = line.slave});
  node.AttachCaller(line);
  if (!node.WaitForText(node.Caller(), "Saboteur For Hire", 10000)) {
    std::fprintf(stderr, "bench_wakeups: the node never showed the forest\n");
    return 1;
  }
  node.Pump(1500);  // past the first frames and the status bar's first updates
  long unused = 0;
  double took = 0;
  long alone = Measure(node, -1, seconds, unused, took);
  std::printf("headless node waiting, nobody watching: %5ld wake-ups in %.1f s (%.2f/s)\n", alone,
              took, alone / took);
  int watcher = ConnectWatcher(dir.Path());
  if (watcher < 0) {
    std::fprintf(stderr, "bench_wakeups: cannot connect a watcher\n");
    return 1;
  }
  // The first whole screen is not what watching costs while the caller thinks.
  long first = 0;
  Measure(node, watcher, 2, first, took);
  long bytes = 0;
  long watched = Measure(node, watcher, seconds, bytes, took);
  std::printf(
      "headless node waiting, one watcher:     %5ld wake-ups in %.1f s (%.2f/s), %ld bytes sent "
      "(%.0f B/s; goal <= 100 B/s; its first whole screen: %ld bytes)\n",
      watched, took, watched / took, bytes, bytes / took, first);
  // Keys echoed at a question: what each costs the watcher and the caller's line.
  for (const char* step : {"e", "h", "d"}) {
    node.SendCaller(step);
    node.Pump(300);
    ReadWatcher(watcher, 0);
  }
  const std::string name = "archer";
  long watcher_bytes = 0;
  size_t line_before = node.Caller().Raw().size();
  for (char key : name) {
    node.SendCaller(std::string(1, key));
    for (int i = 0; i < 10; ++i) {
      node.Pump(10);
      watcher_bytes += ReadWatcher(watcher, 10);
    }
  }
  node.Pump(200);
  watcher_bytes += ReadWatcher(watcher, 50);
  double line_bytes = static_cast<double>(node.Caller().Raw().size() - line_before);
  std::printf(
      "a key echoed at a question:             %5.1f bytes to the watcher, %.1f on the caller's "
      "line\n",
      watcher_bytes / static_cast<double>(name.size()), line_bytes / name.size());
  close(watcher);
  node.Signal(SIGTERM);  // the caller is at a question, not in the forest
  node.WaitExit(5000);
  return 0;
}
