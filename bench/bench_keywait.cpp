// What a door costs while a caller thinks: the CPU time of DoorGetKey waiting for
// a key on the real clock, next to a loop that polls for the key without blocking
// (how a door waits when no multitasker takes its time slices). Prints figures.
//   bench_keywait [seconds]   (default 20 for each wait)
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/timerfd.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "door/door_state.h"
#include "door/key_input.h"
#include "door/open_close.h"
#include "platform/process/clock.h"
#include "platform/terminal/terminal_display.h"
#include "platform/terminal/terminal_keyboard.h"

using namespace door;

namespace {

// The real clock, counting the waits that reach poll.
class CountingClock : public platform::Clock {
 public:
  explicit CountingClock(platform::Clock& real) : real_(real) {}
  platform::DosDateTime LocalNow() override { return real_.LocalNow(); }
  int64_t MonotonicMs() override { return real_.MonotonicMs(); }
  void Sleep(platform::Milliseconds pause) override { real_.Sleep(pause); }
  int Poll(pollfd* fds, int count, platform::Milliseconds timeout) override {
    ++polls;
    return real_.Poll(fds, count, timeout);
  }
  long polls = 0;

 private:
  platform::Clock& real_;
};

// A key is pressed once the deadline has passed, and it arrives as a real key does:
// a timer's descriptor turns readable then. A key with no descriptor to wake the
// wait would be seen only at the door's next wake-up of its own, long after.
class DeadlineKeyboard : public platform::Keyboard {
 public:
  explicit DeadlineKeyboard(int64_t deadlineMs)
      : deadline_(deadlineMs), timer_(timerfd_create(CLOCK_MONOTONIC, TFD_CLOEXEC)) {
    itimerspec at{};
    at.it_value.tv_sec = deadlineMs / 1000;
    at.it_value.tv_nsec = deadlineMs % 1000 * 1000000;
    if (timer_ < 0 || timerfd_settime(timer_, TFD_TIMER_ABSTIME, &at, nullptr) != 0) {
      std::perror("bench_keywait: timerfd");
      std::exit(1);
    }
  }
  ~DeadlineKeyboard() override { close(timer_); }
  bool KeyPressed() override { return platform::TheClock().MonotonicMs() >= deadline_; }
  uint8_t ReadKey() override { return 13; }
  int PollFd() const override { return timer_; }
  platform::Milliseconds PendingTimeout() override { return platform::kNoTimeLimit; }
  void SetBreakCheck(bool) override {}
  bool BreakPending() override { return false; }

 private:
  int64_t deadline_;  // on the platform clock, which is CLOCK_MONOTONIC in ms
  int timer_;
};

double CpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec +
         (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// what waited for a key due after `asked` seconds; `count` of `unit` in that time.
void Report(const char* what, int asked, double waited, double cpu, long count, const char* unit) {
  std::printf("%-28s %6.1f s waited, CPU %8.4f s (%6.2f%%), %10ld %s (%.1f/s)\n", what, waited, cpu,
              100.0 * cpu / waited, count, unit, count / waited);
  // A wait that does not end with its key measures something else.
  if (waited < asked - 0.5 || waited > asked + 0.5)
    std::printf("  NOT the %d s asked: the key was not seen when it came\n", asked);
  std::fflush(stdout);
}

// Never draw on the terminal the benchmark runs from.
void Headless() {
  int fd = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (fd >= 0) {
    platform::ExcludeTerminalFromDisplay(fd);
    close(fd);
  }
  platform::StartDisplay();
}

void DoorWait(int seconds) {
  Headless();
  CountingClock clock(platform::TheClock());
  platform::SetClock(&clock);
  InitDoorDefaults();
  TheDoor().InactivityLimit = 0;
  OpenDoor(1, 0, "John Smith", "Gandalf", 3600, TerminalEmulation::kAnsi, 25);
  int64_t start = clock.MonotonicMs();
  DeadlineKeyboard keyboard(start + seconds * 1000);
  platform::SetKeyboard(&keyboard);
  double cpu = CpuSeconds();
  DoorGetKey();
  cpu = CpuSeconds() - cpu;
  Report("DoorGetKey (blocking wait)", seconds, (clock.MonotonicMs() - start) / 1000.0, cpu,
         clock.polls, "polls");
}

void PollingLoop(int seconds) {
  platform::Clock& clock = platform::TheClock();
  int64_t start = clock.MonotonicMs();
  DeadlineKeyboard keyboard(start + seconds * 1000);
  double cpu = CpuSeconds();
  long passes = 0;
  while (!keyboard.KeyPressed()) ++passes;
  cpu = CpuSeconds() - cpu;
  Report("polling loop (baseline)", seconds, (clock.MonotonicMs() - start) / 1000.0, cpu, passes,
         "passes");
}

// Each wait in its own process, so neither inherits the other's state.
void InChild(void (*wait)(int), int seconds) {
  pid_t pid = fork();
  if (pid == 0) {
    wait(seconds);
    _exit(0);
  }
  int status = 0;
  waitpid(pid, &status, 0);
}

}  // namespace

int main(int argc, char** argv) {
  int seconds = argc > 1 ? std::atoi(argv[1]) : 20;
  if (seconds < 1) seconds = 1;
  std::printf("bench_keywait: a door waiting %d s for a key\n", seconds);
  std::fflush(stdout);
  InChild(DoorWait, seconds);
  InChild(PollingLoop, seconds);
  return 0;
}
