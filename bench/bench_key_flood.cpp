// What a node keeps while a caller floods it with keys it drops: Ctrl-A at the
// name prompt, over the demo game's pty line, for a minute. Prints the node's
// memory before and after, with the goal.
//   bench_key_flood [seconds]   (default 60)
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "demo_door.h"
#include "e2e/harness.h"

int main(int argc, char** argv) {
  int seconds = argc > 1 ? std::atoi(argv[1]) : 60;
  if (seconds <= 0) seconds = 60;
  e2e::TempDir dir;
  auto door = bench::StartDemoDoor(dir);
  if (!door) {
    std::fprintf(stderr, "bench_key_flood: the demo door did not start\n");
    return 1;
  }
  door->SendCaller("eh");
  door->Pump(500);
  door->SendCaller("d");
  if (!door->WaitForText(door->Caller(), " Who do you want to disfigure ? ", 5000)) {
    std::fprintf(stderr, "bench_key_flood: no name prompt\n");
    return 1;
  }
  long before = e2e::ProcStatusNumber(door->Pid(), "VmRSS:");
  std::atomic<bool> stop{false};
  std::atomic<long long> written{0};
  int fd = door->CallerFd();
  std::thread writer([&] {
    const std::string keys(4096, '\x01');
    while (!stop) {
      ssize_t n = write(fd, keys.data(), keys.size());
      if (n > 0) written += n;
    }
  });
  door->Pump(seconds * 1000);
  stop = true;
  writer.join();
  long peak = e2e::ProcStatusNumber(door->Pid(), "VmHWM:");
  long after = e2e::ProcStatusNumber(door->Pid(), "VmRSS:");
  std::printf(
      "key flood, %d s, %lld KiB of dropped keys taken: RSS %ld KiB before, %ld KiB after, "
      "peak %ld KiB (goal: under 8192 KiB)\n",
      seconds, written.load() / 1024, before, after, peak);
  door->Signal(SIGTERM);
  door->WaitExit(5000);
  return 0;
}
