// Key to response on a pty line: the door echoing at its name prompt against the
// floor of a pty, a raw `cat` echoing every byte. The difference is what the door
// itself spends per key.
#include <poll.h>
#include <sched.h>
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
#include "bench/samples.h"
#include "e2e/harness.h"

namespace {

// The two take keys in turn, one each, so that what else the machine does falls on
// both alike (which goes first alternates); the rounds show how far a figure moves.
constexpr int kRounds = 10;
constexpr int kKeysPerRound = 200;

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

// `cat` on the slave in raw mode: the pty's own round trip.
struct RawCat {
  pid_t pid = -1;
  int master = -1;
};

RawCat StartCat() {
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
  return {pid, pty.master};
}

void StopCat(RawCat& cat) {
  kill(cat.pid, SIGTERM);
  waitpid(cat.pid, nullptr, 0);
  close(cat.master);
}

// One key to cat; its time in ms goes to samples, a stall counts in stalls.
void CatKey(const RawCat& cat, std::vector<double>& samples, int& stalls) {
  int64_t t = RoundTrip(cat.master, 'a', "a");
  if (t < 0)
    ++stalls;
  else
    samples.push_back(t / 1e6);
}

// The door at the disfigure prompt: a letter comes back echoed (timed), Backspace
// erases it again.
void DoorKey(e2e::Program& door, std::vector<double>& samples, int& stalls) {
  int64_t t = RoundTrip(door.CallerFd(), 'a', "a");
  if (t < 0)
    ++stalls;
  else
    samples.push_back(t / 1e6);
  if (RoundTrip(door.CallerFd(), '\x7f', "\b \b") < 0) ++stalls;
  door.Pump(0);  // the operator's screen, outside the timed part
}

// The benchmark, cat and the door all on one CPU: a wake-up across CPUs costs a
// machine-dependent interrupt (tens of microseconds in a virtual machine) that
// falls on whichever of the two the scheduler happened to put elsewhere, which
// made either one come out ahead by it. Children inherit the mask. Returns the
// CPU, -1 where pinning failed.
int PinToOneCpu() {
  cpu_set_t allowed;
  CPU_ZERO(&allowed);
  if (sched_getaffinity(0, sizeof allowed, &allowed) != 0) return -1;
  int cpu = sched_getcpu();
  if (cpu < 0 || !CPU_ISSET(cpu, &allowed)) return -1;
  cpu_set_t one;
  CPU_ZERO(&one);
  CPU_SET(cpu, &one);
  return sched_setaffinity(0, sizeof one, &one) == 0 ? cpu : -1;
}

double Median(std::vector<double> v) {
  return bench::SpreadOf(std::move(v)).median;
}

}  // namespace

int main() {
  const int cpu = PinToOneCpu();
  e2e::TempDir dir;
  std::unique_ptr<e2e::Program> started = bench::StartDemoDoor(dir);
  if (!started) {
    std::fprintf(stderr, "bench_key_response: the demo door never showed the forest\n");
    return 1;
  }
  e2e::Program& door = *started;
  door.SendCaller("ehd");
  if (!door.WaitForText(door.Caller(), "Who do you want to disfigure ?", 5000)) {
    std::fprintf(stderr, "bench_key_response: no name prompt\n");
    return 1;
  }
  door.Pump(200);
  RawCat cat = StartCat();

  std::vector<double> catAll, doorAll, above;
  int stalls = 0;
  for (int round = 0; round < kRounds; ++round) {
    std::vector<double> catRound, doorRound;
    for (int key = 0; key < kKeysPerRound; ++key) {
      if (key % 2 == 0) {
        CatKey(cat, catRound, stalls);
        DoorKey(door, doorRound, stalls);
      } else {
        DoorKey(door, doorRound, stalls);
        CatKey(cat, catRound, stalls);
      }
    }
    above.push_back(Median(doorRound) - Median(catRound));
    catAll.insert(catAll.end(), catRound.begin(), catRound.end());
    doorAll.insert(doorAll.end(), doorRound.begin(), doorRound.end());
  }
  StopCat(cat);
  door.Signal(SIGTERM);
  door.WaitExit(5000);

  std::printf(
      "bench_key_response: key to response on a pty, %d rounds of %d keys, cat and door taking "
      "turns, %s\n",
      kRounds, kKeysPerRound,
      cpu >= 0 ? ("all on CPU " + std::to_string(cpu)).c_str() : "NOT pinned to one CPU");
  bench::PrintSpreadMs("raw cat", bench::SpreadOf(catAll));
  bench::PrintSpreadMs("door", bench::SpreadOf(doorAll));
  bench::Spread diff = bench::SpreadOf(above);
  std::printf("  door above cat     median %8.3f ms  (rounds' middle half %.3f-%.3f)\n",
              diff.median, diff.low, diff.high);
  if (stalls > 0) std::printf("  %d keys got no answer within 2 s and are left out\n", stalls);
  // The door reads the same pty and does more per key: below cat is noise, not speed.
  if (diff.median < 0)
    std::printf("  the door came out faster than cat, which it cannot be: this run is noise\n");
  return 0;
}
