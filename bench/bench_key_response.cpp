// Key to response on a pty line: the door echoing at its name prompt against the
// floor of the same pty, a raw `cat` echoing every byte. The difference is what the
// door itself spends per key.
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "bench/demo_door.h"
#include "e2e/harness.h"

namespace {

constexpr int kKeys = 2000;

int64_t NowNs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<int64_t>(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

// Writes the key and reads until `answer` has come back; nanoseconds, -1 on a stall.
int64_t RoundTrip(int fd, char key, const std::string& answer) {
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

double MedianUs(std::vector<int64_t> samples) {
  if (samples.empty()) return -1;
  std::sort(samples.begin(), samples.end());
  return samples[samples.size() / 2] / 1000.0;
}

// `cat` on the slave in raw mode: the pty's own round trip.
double CatFloorUs() {
  e2e::Pty pty = e2e::OpenPty();
  termios raw{};
  tcgetattr(pty.slave, &raw);
  cfmakeraw(&raw);
  tcsetattr(pty.slave, TCSANOW, &raw);
  pid_t pid = fork();
  if (pid == 0) {
    dup2(pty.slave, 0);
    dup2(pty.slave, 1);
    execlp("cat", "cat", static_cast<char*>(nullptr));
    _exit(127);
  }
  close(pty.slave);
  std::vector<int64_t> samples;
  for (int i = 0; i < kKeys; ++i) {
    int64_t t = RoundTrip(pty.master, 'a', "a");
    if (t >= 0) samples.push_back(t);
  }
  kill(pid, SIGTERM);
  waitpid(pid, nullptr, 0);
  close(pty.master);
  return MedianUs(samples);
}

// The door at the disfigure prompt: a letter comes back echoed, Backspace erases it.
double DoorUs() {
  e2e::TempDir dir;
  std::unique_ptr<e2e::Program> started = bench::StartDemoDoor(dir);
  if (!started) return -1;
  e2e::Program& door = *started;
  door.SendCaller("ehd");
  if (!door.WaitForText(door.Caller(), "Who do you want to disfigure ?", 5000)) return -1;
  door.Pump(200);
  std::vector<int64_t> samples;
  for (int i = 0; i < kKeys; ++i) {
    int64_t t = RoundTrip(door.CallerFd(), 'a', "a");
    if (t >= 0) samples.push_back(t);
    RoundTrip(door.CallerFd(), '\x7f', "\b \b");
    door.Pump(0);  // the operator's screen, outside the timed part
  }
  door.Signal(SIGTERM);
  door.WaitExit(5000);
  return MedianUs(samples);
}

}  // namespace

int main() {
  double floor = CatFloorUs();
  double door = DoorUs();
  std::printf("bench_key_response: key to response on a pty, median of %d keys\n", kKeys);
  std::printf("  raw cat %7.3f ms   door %7.3f ms   door above cat %7.3f ms\n", floor / 1000.0,
              door / 1000.0, (door - floor) / 1000.0);
  return 0;
}
