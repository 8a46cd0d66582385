// Key to response on a pty line: the door echoing at its name prompt against the
// floor of a pty, a raw `cat` echoing every byte. The difference is what the door
// itself spends per key. Each key finds its program asleep, as a person's keys do.
#include <signal.h>

#include <cstdio>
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

// One key to cat; its time in ms goes to samples, a stall counts in stalls.
void CatKey(const bench::RawCat& cat, std::vector<double>& samples, int& stalls) {
  bench::WaitUntilAsleep(cat.pid);
  int64_t t = bench::RoundTrip(cat.fd, 'a', "a");
  if (t < 0)
    ++stalls;
  else
    samples.push_back(t / 1e6);
}

// The door at the disfigure prompt: a letter comes back echoed (timed), Backspace
// erases it again.
void DoorKey(e2e::Program& door, std::vector<double>& samples, int& stalls) {
  bench::WaitUntilAsleep(door.Pid());
  int64_t t = bench::RoundTrip(door.CallerFd(), 'a', "a");
  if (t < 0)
    ++stalls;
  else
    samples.push_back(t / 1e6);
  if (bench::RoundTrip(door.CallerFd(), '\x7f', "\b \b") < 0) ++stalls;
  door.Pump(0);  // the operator's screen, outside the timed part
}

double Median(std::vector<double> v) {
  return bench::SpreadOf(std::move(v)).median;
}

}  // namespace

int main() {
  const int cpu = bench::PinToOneCpu();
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
  bench::RawCat cat = bench::StartCatOnPty();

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
  bench::StopCat(cat);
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
  // Cat is the floor of this pty, not a bound: it reads and writes the pty its own
  // way (blocking, large reads), so the door can come out a little below it.
  if (diff.high < 0)
    std::printf(
        "  below cat in the middle half of the rounds: the door adds nothing measurable\n"
        "  over the pty's own round trip\n");
  else if (diff.median < 0)
    std::printf("  below cat in the median only: the rounds disagree, read this run as noise\n");
  return 0;
}
