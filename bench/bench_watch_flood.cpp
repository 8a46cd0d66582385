// Time from a key sent on the caller's line to its echo coming back, with the real
// door at its name prompt on a pty line: first on a quiet node, then while other
// processes connect to the node's watch socket in a loop (as another user when
// run as root, so each connection is refused).
#include <pwd.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "bench/demo_door.h"
#include "e2e/harness.h"
#include "support/abstract_socket.h"
#include "support/user_child.h"

namespace {

constexpr int kKeys = 300;
constexpr int kFloodProcesses = 8;
constexpr double kGoalP90Ms = 10.0;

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

void MeasureAndPrint(e2e::Program& door, const char* what) {
  std::vector<int64_t> samples;
  int stalls = 0;
  for (int i = 0; i < kKeys; ++i) {
    int64_t t = RoundTrip(door, "a", "a");
    if (t < 0)
      ++stalls;
    else
      samples.push_back(t);
    if (RoundTrip(door, "\b", "\b \b") < 0) ++stalls;
  }
  if (samples.empty()) {
    std::printf("  %-38s no key was echoed\n", what);
    return;
  }
  std::sort(samples.begin(), samples.end());
  auto at = [&](double q) {
    return samples[static_cast<size_t>(q * (samples.size() - 1))] / 1000.0;
  };
  std::printf("  %-38s median %6.3f ms   90th %6.3f ms   99th %6.3f ms   max %6.3f ms  %s\n", what,
              at(0.5), at(0.9), at(0.99), samples.back() / 1000.0,
              at(0.9) < kGoalP90Ms ? "(goal met)" : "(GOAL MISSED)");
  if (stalls > 0) std::printf("  %d keys got no answer within 5 s and are left out\n", stalls);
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

  std::printf(
      "bench_watch_flood: key on the line to its echo, %d keys at the name prompt "
      "(goal: 90th percentile under %.0f ms)\n",
      kKeys, kGoalP90Ms);
  MeasureAndPrint(door, "quiet node");

  int uid = -1, gid = -1;
  passwd* nobody = geteuid() == 0 ? getpwnam("nobody") : nullptr;
  if (nobody) {
    uid = static_cast<int>(nobody->pw_uid);
    gid = static_cast<int>(nobody->pw_gid);
  }
  std::string name = platform_test::NodeSocketName(dir.Path(), "1");
  if (name.empty()) {
    std::printf("  (the node's watch socket was not found: no flood figures)\n");
  } else {
    platform_test::ConnectionFlood flood(name, kFloodProcesses, uid, gid);
    flood.WaitReady(5000);
    door.WaitUntil([&] { return flood.Connections() > 100; }, 5000);
    long before = flood.Connections();
    std::string what = "watch-connection flood (" + std::to_string(kFloodProcesses) +
                       (nobody ? " as nobody)" : " as ourselves)");
    MeasureAndPrint(door, what.c_str());
    std::printf("  %ld connections made during the flood's measurement\n",
                flood.Connections() - before);
  }
  door.Signal(15);
  door.WaitExit(5000);
  return 0;
}
