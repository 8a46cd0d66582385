// Key to its echo with the real door at its name prompt, against the floor of the
// same kind of line: a raw `cat` echoing every byte. The lines: a pty, and a
// socket handed over as a descriptor (as a BBS does), plain and with the door
// speaking telnet on it (the two side by side show the telnet layer's cost), and
// telnet on a TCP connection on loopback; keys back to back and at a person's
// pace.
#include <signal.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "bench/demo_door.h"
#include "bench/key_round_trip.h"
#include "bench/samples.h"
#include "e2e/harness.h"

namespace {

// The two take keys in turn, one each, so that what else the machine does falls on
// both alike (which goes first alternates); the rounds show how far a figure moves.
constexpr int kRounds = 10;
constexpr int kKeysPerRound = 200;

struct LineCase {
  const char* name;
  std::function<std::unique_ptr<e2e::Program>(const e2e::TempDir&)> start_door;
  std::function<bench::RawCat()> start_cat;
  double goal;  // the door's time over cat's, at most; 0: none set
};

void Take(int64_t ns, std::vector<double>& samples, int& stalls) {
  if (ns < 0)
    ++stalls;
  else
    samples.push_back(ns / 1e6);
}

// How the keys come: back to back (the next key as soon as the last answer is
// in, often while the program is still busy with it), or at a person's pace,
// each one finding its program at rest, asleep in its wait.
enum class Pace { kBackToBack, kAtRest };

// A letter comes back echoed (timed), Backspace erases it again.
void DoorKey(e2e::Program& door, Pace pace, std::vector<double>& samples, int& stalls) {
  if (pace == Pace::kAtRest) bench::WaitUntilAsleep(door.Pid());
  Take(bench::RoundTrip(door.CallerFd(), 'a', "a"), samples, stalls);
  if (bench::RoundTrip(door.CallerFd(), '\b', "\b \b") < 0) ++stalls;
  door.Pump(0);  // the operator's screen, outside the timed part
}

void CatKey(const bench::RawCat& cat, Pace pace, std::vector<double>& samples, int& stalls) {
  if (pace == Pace::kAtRest) bench::WaitUntilAsleep(cat.pid);
  Take(bench::RoundTrip(cat.fd, 'a', "a"), samples, stalls);
}

void Measure(e2e::Program& door, const bench::RawCat& cat, Pace pace, double goal) {
  std::vector<double> catAll, doorAll, ratios;
  int stalls = 0;
  for (int round = 0; round < kRounds; ++round) {
    std::vector<double> catRound, doorRound;
    for (int key = 0; key < kKeysPerRound; ++key) {
      if (key % 2 == 0) CatKey(cat, pace, catRound, stalls);
      DoorKey(door, pace, doorRound, stalls);
      if (key % 2 == 1) CatKey(cat, pace, catRound, stalls);
    }
    double catMedian = bench::SpreadOf(catRound).median;
    if (catMedian > 0) ratios.push_back(bench::SpreadOf(doorRound).median / catMedian);
    catAll.insert(catAll.end(), catRound.begin(), catRound.end());
    doorAll.insert(doorAll.end(), doorRound.begin(), doorRound.end());
  }
  std::printf("   keys %s:\n", pace == Pace::kAtRest ? "at a person's pace" : "back to back");
  bench::PrintSpreadMs("raw cat", bench::SpreadOf(catAll));
  bench::PrintSpreadMs("door", bench::SpreadOf(doorAll));
  bench::Spread ratio = bench::SpreadOf(ratios);
  std::printf("  %-18s median %8.2fx     (rounds' middle half %.2f-%.2fx)", "door over cat",
              ratio.median, ratio.low, ratio.high);
  if (goal > 0) std::printf("  goal <= %.1fx: %s", goal, ratio.median <= goal ? "met" : "NOT met");
  std::printf("\n");
  if (stalls > 0) std::printf("  %d keys got no answer within 2 s and are left out\n", stalls);
}

bool Run(const LineCase& line) {
  e2e::TempDir dir;
  std::unique_ptr<e2e::Program> started = line.start_door(dir);
  if (!started) {
    std::fprintf(stderr, "bench_echo: on the %s the demo door never showed the forest\n",
                 line.name);
    return false;
  }
  e2e::Program& door = *started;
  door.SendCaller("ehd");
  if (!door.WaitForText(door.Caller(), "Who do you want to disfigure ?", 5000)) {
    std::fprintf(stderr, "bench_echo: on the %s no name prompt\n", line.name);
    return false;
  }
  door.Pump(200);
  bench::RawCat cat = line.start_cat();
  if (cat.pid < 0) {
    std::fprintf(stderr, "bench_echo: cat could not be started on a %s\n", line.name);
    return false;
  }
  std::printf("  on a %s:\n", line.name);
  Measure(door, cat, Pace::kBackToBack, line.goal);
  Measure(door, cat, Pace::kAtRest, line.goal);
  bench::StopCat(cat);
  door.Signal(SIGTERM);
  door.WaitExit(5000);
  return true;
}

}  // namespace

int main() {
  const int cpu = bench::PinToOneCpu();
  // The door's end of a socket, handed over as a BBS does, named `prefix` and its number.
  auto onSocket = [](const char* prefix, bool tcp) {
    return [prefix, tcp](const e2e::TempDir& dir) -> std::unique_ptr<e2e::Program> {
      int sv[2];
      if (!bench::ConnectedSockets(tcp, sv)) return nullptr;
      return bench::StartDemoDoorOnSocket(dir, prefix, sv);
    };
  };
  auto catOnSocket = [](bool tcp) { return [tcp] { return bench::StartCatOnSocket(tcp); }; };
  const LineCase lines[] = {
      {"pty", bench::StartDemoDoor, bench::StartCatOnPty, 0},
      {"plain socket", onSocket("fd:", false), catOnSocket(false), 0},
      {"telnet socket", onSocket("telnet:fd:", false), catOnSocket(false), 1.3},
      {"telnet TCP connection on loopback", onSocket("telnet:fd:", true), catOnSocket(true), 1.3},
  };
  std::printf(
      "bench_echo: key on the line to its echo at the name prompt, %d rounds of %d keys, cat and "
      "door taking turns, %s\n",
      kRounds, kKeysPerRound,
      cpu >= 0 ? ("all on CPU " + std::to_string(cpu)).c_str() : "NOT pinned to one CPU");
  bool ok = true;
  for (const LineCase& line : lines) ok = Run(line) && ok;
  return ok ? 0 : 1;
}
