#include "platform/process/clock.h"

#include <errno.h>
#include <sched.h>
#include <time.h>

#include "platform/process/process_state.h"

namespace platform {

DosDateTime SystemClock::LocalNow() {
  time_t now = time(nullptr);
  struct tm t {};
  localtime_r(&now, &t);
  return DosDateTime{t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec};
}

int64_t SystemClock::MonotonicMs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

void SystemClock::Sleep(Milliseconds pause) {
  int ms = pause.value;
  if (ms <= 0) return;
  // A signal cuts the pause short; the caller looks at what arrived.
  timespec ts{ms / 1000, static_cast<long>(ms % 1000) * 1000000L};
  nanosleep(&ts, nullptr);
}

int SystemClock::Poll(pollfd* fds, int count, Milliseconds timeout) {
  return poll(fds, static_cast<nfds_t>(count), timeout.value);
}

int SystemClock::Pause(pollfd* fds, int count, Milliseconds timeout) {
  return Poll(fds, count, timeout);
}

void SystemClock::Yield() {
  sched_yield();
}

Clock& TheClock() {
  ProcessState& process = TheProcess();
  return process.clock ? *process.clock : process.system_clock;
}

void SetClock(Clock* clock) {
  TheProcess().clock = clock;
}

}  // namespace platform
