// The victim search over a large Player.Dat, next to plain sequential reading of
// the same file, warm, in the same run: a read and a search in turn each round, so
// that what else the machine does falls on both alike. The goal is a search within
// twice the read.
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/samples.h"
#include "e2e/harness.h"
#include "module/module_state.h"
#include "module/services.h"
#include "module/target_search.h"

using namespace module;

namespace {

constexpr int kRecords = 100000;
constexpr int kRounds = 31;
constexpr double kGoal = 2.0;

double Ms(std::chrono::steady_clock::duration d) {
  return std::chrono::duration<double, std::milli>(d).count();
}

template <typename F>
double TimeMs(F f) {
  auto start = std::chrono::steady_clock::now();
  f();
  return Ms(std::chrono::steady_clock::now() - start);
}

}  // namespace

int main() {
  e2e::TempDir dir;
  std::string path = dir.File("Player.Dat");
  {
    std::string bytes;
    bytes.reserve(size_t{kRecords} * kPlayerRecordSize);
    for (int i = 0; i < kRecords; ++i) {
      PlayerRecord r;
      r.SetName("Warrior number " + std::to_string(i) + " of the realm");
      bytes.append(reinterpret_cast<const char*>(r.bytes.data()), r.bytes.size());
    }
    e2e::WriteFile(path, bytes);
  }
  int fd = open(path.c_str(), O_RDWR);
  TheModule().PlayerFile = fd;

  size_t total = 0;
  auto read = [&] {
    char block[65536];
    total = 0;
    ssize_t n;
    off_t at = 0;
    while ((n = pread(fd, block, sizeof block, at)) > 0) {
      total += static_cast<size_t>(n);
      at += n;
    }
  };
  bool found = false;
  auto search = [&] {
    std::string name = "Nobody by this name";
    found = FindTarget(name) || found;
  };
  read();  // warm
  std::vector<double> reads, searches, ratios;
  for (int i = 0; i < kRounds; ++i) {
    double r = TimeMs(read);
    double s = TimeMs(search);
    reads.push_back(r);
    searches.push_back(s);
    ratios.push_back(s / r);
  }
  close(fd);

  bench::Spread ratio = bench::SpreadOf(ratios);
  std::printf("bench_search: %d records (%zu bytes), %d rounds of a read and a search\n", kRecords,
              total, kRounds);
  bench::PrintSpreadMs("sequential read", bench::SpreadOf(reads));
  bench::PrintSpreadMs("search, no match", bench::SpreadOf(searches));
  std::printf(
      "  search / read      median %8.2fx     (middle half %.2f-%.2f)  goal at most %.0fx: %s\n",
      ratio.median, ratio.low, ratio.high, kGoal, ratio.median <= kGoal ? "met" : "MISSED");
  if (found) std::printf("  the search FOUND a name no record has\n");
  return 0;
}
