#include "platform/process/clock.h"

#include <errno.h>
#include <time.h>

namespace platform {
namespace {

class SystemClock : public Clock {
 public:
  DosDateTime LocalNow() override {
    time_t now = time(nullptr);
    struct tm t {};
    localtime_r(&now, &t);
    return DosDateTime{t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec};
  }
  int64_t MonotonicMs() override {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
  }
  void SleepMs(int ms) override {
    if (ms <= 0) return;
    // A signal cuts the pause short; the caller looks at what arrived.
    timespec ts{ms / 1000, static_cast<long>(ms % 1000) * 1000000L};
    nanosleep(&ts, nullptr);
  }
  int Poll(pollfd* fds, int count, int timeoutMs) override {
    return poll(fds, static_cast<nfds_t>(count), timeoutMs);
  }
};

SystemClock system_clock;
Clock* current = &system_clock;

}  // namespace

Clock& TheClock() { return *current; }
void SetClock(Clock* clock) { current = clock ? clock : &system_clock; }

}  // namespace platform
