#pragma once
// One key written to a line and the time until its answer comes back, and the
// floor to hold it against: `cat` echoing every byte on the same kind of line.
#include <netinet/in.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "e2e/harness.h"

namespace bench {

inline int64_t NowNs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<int64_t>(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

// Writes the key and reads until `answer` has come back; nanoseconds, -1 on a stall.
inline int64_t RoundTrip(int fd, char key, const std::string& answer) {
  int64_t start = NowNs();
  if (write(fd, &key, 1) != 1) return -1;
  std::string got;
  while (got.find(answer) == std::string::npos) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, 2000) <= 0) return -1;
    char buf[256];
    ssize_t n = read(fd, buf, sizeof buf);
    if (n <= 0) return -1;
    got.append(buf, static_cast<size_t>(n));
  }
  return NowNs() - start;
}

// Until pid sleeps (its state in /proc is no longer R, running or runnable), at
// most about 50 ms: a key typed by a person finds the program at rest, done with
// whatever it did after its last answer. On one CPU the yield lets it run.
inline void WaitUntilAsleep(pid_t pid) {
  const std::string path = "/proc/" + std::to_string(pid) + "/stat";
  const int64_t give_up = NowNs() + 50 * 1000 * 1000;
  while (NowNs() < give_up) {
    std::ifstream stat(path);
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    size_t name_end = text.rfind(')');  // the name may hold spaces and brackets
    if (name_end == std::string::npos || name_end + 2 >= text.size()) return;
    if (text[name_end + 2] != 'R') return;
    sched_yield();
  }
}

// `cat` on the far end of a line; keys go to and come back on fd.
struct RawCat {
  pid_t pid = -1;
  int fd = -1;
};

// Runs cat with `line` as its standard input and output, and closes `line` here.
inline RawCat StartCatOn(int line, int near) {
  pid_t pid = fork();
  if (pid == 0) {
    dup2(line, 0);
    dup2(line, 1);
    execlp("cat", "cat", static_cast<char*>(nullptr));
    _exit(127);
  }
  close(line);
  return {pid, near};
}

// On a pty's slave in raw mode: the pty's own round trip.
inline RawCat StartCatOnPty() {
  e2e::Pty pty = e2e::OpenPty();
  termios raw{};
  tcgetattr(pty.slave, &raw);
  cfmakeraw(&raw);
  tcsetattr(pty.slave, TCSANOW, &raw);
  return StartCatOn(pty.slave, pty.master);
}

// Two connected stream sockets, a local pair or a TCP connection on loopback;
// false when none could be made.
inline bool ConnectedSockets(bool tcp, int sv[2]) {
  if (!tcp) return socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv) == 0;
  int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof addr;
  bool ok = listener >= 0 && bind(listener, reinterpret_cast<sockaddr*>(&addr), len) == 0 &&
            listen(listener, 1) == 0 &&
            getsockname(listener, reinterpret_cast<sockaddr*>(&addr), &len) == 0;
  sv[0] = ok ? socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0) : -1;
  ok = sv[0] >= 0 && connect(sv[0], reinterpret_cast<sockaddr*>(&addr), len) == 0;
  sv[1] = ok ? accept4(listener, nullptr, nullptr, SOCK_CLOEXEC) : -1;
  if (listener >= 0) close(listener);
  if (sv[1] >= 0) return true;
  if (sv[0] >= 0) close(sv[0]);
  return false;
}

// On one end of connected sockets: a socket's own round trip.
inline RawCat StartCatOnSocket(bool tcp) {
  int sv[2];
  if (!ConnectedSockets(tcp, sv)) return {};
  return StartCatOn(sv[1], sv[0]);
}

inline void StopCat(RawCat& cat) {
  if (cat.pid < 0) return;
  kill(cat.pid, SIGTERM);
  waitpid(cat.pid, nullptr, 0);
  close(cat.fd);
}

// Idle time so far of each CPU, in clock ticks, from /proc/stat; empty when unread.
inline std::vector<long long> IdleTicks() {
  std::vector<long long> idle;
  std::ifstream stat("/proc/stat");
  std::string line;
  while (std::getline(stat, line)) {
    unsigned cpu = 0;
    long long user, nice, system, idleTicks, iowait;
    if (std::sscanf(line.c_str(), "cpu%u %lld %lld %lld %lld %lld", &cpu, &user, &nice, &system,
                    &idleTicks, &iowait) != 6)
      continue;
    if (idle.size() <= cpu) idle.resize(cpu + 1, -1);
    idle[cpu] = idleTicks + iowait;
  }
  return idle;
}

// The benchmark, cat and the door all on one CPU: a wake-up across CPUs costs a
// machine-dependent interrupt (tens of microseconds in a virtual machine) that
// falls on whichever of the two the scheduler happened to put elsewhere, which
// made either one come out ahead by it. The CPU is the one idlest over a short
// look, so that other work on the machine takes least turns from the two.
// Children inherit the mask. Returns the CPU, -1 where pinning failed.
inline int PinToOneCpu() {
  cpu_set_t allowed;
  CPU_ZERO(&allowed);
  if (sched_getaffinity(0, sizeof allowed, &allowed) != 0) return -1;
  int cpu = sched_getcpu();
  std::vector<long long> before = IdleTicks();
  usleep(300 * 1000);
  std::vector<long long> after = IdleTicks();
  long long most = -1;
  for (size_t i = 0; i < after.size() && i < before.size(); ++i) {
    if (!CPU_ISSET(i, &allowed) || before[i] < 0 || after[i] - before[i] <= most) continue;
    most = after[i] - before[i];
    cpu = static_cast<int>(i);
  }
  if (cpu < 0 || !CPU_ISSET(cpu, &allowed)) return -1;
  cpu_set_t one;
  CPU_ZERO(&one);
  CPU_SET(cpu, &one);
  return sched_setaffinity(0, sizeof one, &one) == 0 ? cpu : -1;
}

}  // namespace bench
