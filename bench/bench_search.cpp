// The victim search over a large Player.Dat, next to plain sequential reading of
// the same file in the same run. Prints figures; the goal is within 3x.
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "e2e/harness.h"
#include "module/module_state.h"
#include "module/services.h"
#include "module/target_search.h"

namespace {

constexpr int kRecords = 100000;
constexpr int kRounds = 7;

double Seconds(std::chrono::steady_clock::duration d) {
  return std::chrono::duration<double>(d).count();
}

template <typename F>
double Best(F f) {
  double best = 1e9;
  for (int i = 0; i < kRounds; ++i) {
    auto start = std::chrono::steady_clock::now();
    f();
    double s = Seconds(std::chrono::steady_clock::now() - start);
    if (s < best) best = s;
  }
  return best;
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
  Module().PlayerFile = fd;

  size_t total = 0;
  double readTime = Best([&] {
    char block[65536];
    total = 0;
    ssize_t n;
    off_t at = 0;
    while ((n = pread(fd, block, sizeof block, at)) > 0) {
      total += static_cast<size_t>(n);
      at += n;
    }
  });
  bool found = true;
  double searchTime = Best([&] {
    std::string name = "Nobody by this name";
    found = FindTarget(name);
  });
  close(fd);

  std::printf("bench_search: %d records (%zu bytes)\n", kRecords, total);
  std::printf("  sequential read : %8.3f ms\n", readTime * 1000);
  std::printf("  search, no match: %8.3f ms  (%.2fx the read%s)\n", searchTime * 1000,
              searchTime / readTime, found ? ", FOUND?" : "");
  return 0;
}
