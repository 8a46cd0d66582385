#pragma once
// One replaceable clock: the wall clock's date and time, a monotonic millisecond
// count, sleeping and waiting on descriptors. Tests install their own.
#include <poll.h>

#include <cstdint>

#include "platform/process/milliseconds.h"

namespace platform {

struct DosDateTime {
  int year = 1980;
  int month = 1;  // 1-12
  int day = 1;
  int hour = 0;
  int minute = 0;
  int second = 0;
};

class Clock {
 public:
  virtual ~Clock() = default;
  virtual DosDateTime LocalNow() = 0;
  virtual int64_t MonotonicMs() = 0;
  virtual void Sleep(Milliseconds pause) = 0;
  // poll(2) with the same contract; a fake clock lets the time pass instead.
  virtual int Poll(pollfd* fds, int count, Milliseconds timeout) = 0;
  // A pause that still serves descriptors: the system's clock waits on them, a
  // test's clock lets the whole time pass as a sleep.
  virtual int Pause(pollfd*, int, Milliseconds timeout) {
    Sleep(timeout);
    return 0;
  }
  // Lets whatever else is ready to run on this CPU go first; no wait.
  virtual void Yield() {}
};

// The wall clock and the kernel's monotonic clock.
class SystemClock : public Clock {
 public:
  DosDateTime LocalNow() override;
  int64_t MonotonicMs() override;
  void Sleep(Milliseconds pause) override;
  int Poll(pollfd* fds, int count, Milliseconds timeout) override;
  int Pause(pollfd* fds, int count, Milliseconds timeout) override;
  void Yield() override;
};

// The clock in force: the system's unless a test set another.
Clock& TheClock();
// nullptr puts the system clock back.
void SetClock(Clock* clock);

}  // namespace platform
