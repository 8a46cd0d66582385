// Time from a key sent on the caller's line to its echo coming back, with the real
// door at its name prompt on a pty line.
#include <time.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "bench/demo_door.h"
#include "e2e/harness.h"

namespace {

int64_t NowUs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<int64_t>(ts.tv_sec) * 1000000 + ts.tv_nsec / 1000;
}

// Sends bytes and returns the microseconds until the answer came, -1 when it never
// did (a stall is no sample: counted as 5 s it would hide among the slow keys).
int64_t RoundTrip(e2e::Program& door, const std::string& bytes, const std::string& answer) {
  size_t before = door.Caller().Raw().size();
  int64_t start = NowUs();
  door.SendCaller(bytes);
  bool answered = door.WaitUntil(
      [&] { return door.Caller().Raw().find(answer, before) != std::string::npos; }, 5000);
  return answered ? NowUs() - start : -1;
}

}  // namespace

int main() {
  e2e::TempDir dir;
  std::unique_ptr<e2e::Program> started = bench::StartDemoDoor(dir);
  if (!started) return 1;
  e2e::Program& door = *started;
  door.SendCaller("e");
  door.WaitForText(door.Caller(), "How may I help you?", 5000);
  door.SendCaller("h");
  door.WaitForText(door.Caller(), "gold pieces", 5000);
  door.SendCaller("d");
  door.WaitForText(door.Caller(), "Who do you want to disfigure ?", 5000);
  door.Pump(100);

  std::vector<int64_t> samples;
  int stalls = 0;
  for (int i = 0; i < 300; ++i) {
    int64_t t = RoundTrip(door, "a", "a");
    if (t < 0)
      ++stalls;
    else
      samples.push_back(t);
    if (RoundTrip(door, "\b", "\b \b") < 0) ++stalls;
  }
  if (samples.empty()) {
    std::printf("bench_echo: no key was echoed\n");
    return 1;
  }
  std::sort(samples.begin(), samples.end());
  auto at = [&](double q) { return samples[static_cast<size_t>(q * (samples.size() - 1))]; };
  std::printf("bench_echo: key on the line to its echo, %zu keys at the name prompt\n",
              samples.size());
  std::printf("  median %6.3f ms   99th percentile %6.3f ms   max %6.3f ms\n", at(0.5) / 1000.0,
              at(0.99) / 1000.0, samples.back() / 1000.0);
  if (stalls > 0) std::printf("  %d keys got no answer within 5 s and are left out\n", stalls);
  door.Signal(15);
  door.WaitExit(5000);
  return 0;
}
