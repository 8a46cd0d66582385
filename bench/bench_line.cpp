// Write calls and time for one full screen of coloured text sent to the caller:
// through the stand-in's queue (Transmit, then the drain before the next wait)
// next to one write per character, as an unqueued driver would do.
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "platform/line/serial_standin.h"

namespace {

constexpr int kScreens = 200;

// 23 rows of 80 characters, a colour change every 10 characters.
std::string ColouredScreen() {
  std::string screen = "\x1b[2J\x1b[H";
  for (int row = 0; row < 23; ++row) {
    for (int column = 0; column < 80; ++column) {
      if (column % 10 == 0) screen += "\x1b[1;3" + std::to_string((row + column / 10) % 8) + "m";
      screen += static_cast<char>('A' + (row * 80 + column) % 26);
    }
    screen += "\r\n";
  }
  return screen;
}

// Reads and throws away until the other end closes.
std::thread StartReader(int fd) {
  return std::thread([fd] {
    char buf[65536];
    while (read(fd, buf, sizeof buf) > 0) {
    }
  });
}

double Microseconds(std::chrono::steady_clock::duration d) {
  return std::chrono::duration<double, std::micro>(d).count();
}

}  // namespace

int main() {
  const std::string screen = ColouredScreen();

  int queued[2];
  if (socketpair(AF_UNIX, SOCK_STREAM, 0, queued) != 0) return 1;
  std::thread reader = StartReader(queued[1]);
  setenv("VANDREL_COM1", ("fd:" + std::to_string(queued[0])).c_str(), 1);
  platform::SerialStandIn driver;
  if (driver.Initialise(0) != platform::kFossilSignature) return 1;
  auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < kScreens; ++i) {
    for (char c : screen) driver.Transmit(0, static_cast<uint8_t>(c));
    driver.Drain();
  }
  double queued_us = Microseconds(std::chrono::steady_clock::now() - start) / kScreens;
  double queued_writes = static_cast<double>(driver.Line(0)->WriteCalls()) / kScreens;
  driver.Deinitialise(0);
  shutdown(queued[0], SHUT_RDWR);
  reader.join();
  close(queued[0]);
  close(queued[1]);

  int plain[2];
  if (socketpair(AF_UNIX, SOCK_STREAM, 0, plain) != 0) return 1;
  reader = StartReader(plain[1]);
  long plain_writes = 0;
  start = std::chrono::steady_clock::now();
  for (int i = 0; i < kScreens; ++i) {
    for (char c : screen) {
      if (send(plain[0], &c, 1, MSG_NOSIGNAL) != 1) return 1;
      ++plain_writes;
    }
  }
  double plain_us = Microseconds(std::chrono::steady_clock::now() - start) / kScreens;
  shutdown(plain[0], SHUT_RDWR);
  reader.join();
  close(plain[0]);
  close(plain[1]);

  std::printf("bench_line: one coloured 80x23 screen, %zu bytes, mean of %d\n", screen.size(),
              kScreens);
  std::printf("  queued (Transmit + Drain): %8.1f write calls %10.1f us\n", queued_writes,
              queued_us);
  std::printf("  one write per character:   %8.1f write calls %10.1f us\n",
              static_cast<double>(plain_writes) / kScreens, plain_us);
  return 0;
}
