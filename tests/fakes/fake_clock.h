#pragma once
// A clock under the test's control: the wall clock's date and time and a monotonic
// count that move only when the program sleeps or waits, or the test says so. A
// wait ends early when a fake input source (keyboard, line) has input due.
#include <time.h>

#include <functional>
#include <optional>
#include <vector>

#include "platform/process/clock.h"

namespace fakes {

class FakeClock : public platform::Clock {
 public:
  explicit FakeClock(platform::DosDateTime start = {2026, 12, 22, 12, 0, 0}) {
    SetWallClock(start);
  }

  platform::DosDateTime LocalNow() override {
    time_t t = wall_ + static_cast<time_t>(now_ms_ / 1000);
    struct tm tm {};
    gmtime_r(&t, &tm);
    return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec};
  }
  int64_t MonotonicMs() override { return now_ms_; }
  void Sleep(platform::Milliseconds pause) override {
    int ms = pause.value;
    sleeps.push_back(ms);
    if (on_sleep) on_sleep(ms);
    Advance(ms < 0 ? 0 : ms);
  }
  // Lets the time pass up to the timeout or the first input that falls due.
  int Poll(pollfd*, int, platform::Milliseconds timeout) override {
    int timeoutMs = timeout.value;
    poll_timeouts.push_back(timeoutMs);
    if (on_poll) on_poll(timeoutMs);
    int64_t target = now_ms_ + (timeoutMs < 0 ? kForeverMs : timeoutMs);
    for (auto& source : sources_) {
      std::optional<int64_t> due = source();
      if (!due) continue;
      if (*due <= now_ms_) return 1;
      if (*due < target) target = *due;
    }
    bool woke = target < now_ms_ + (timeoutMs < 0 ? kForeverMs : timeoutMs);
    now_ms_ = target;
    return woke ? 1 : 0;
  }

  void Yield() override { ++yields; }

  void Advance(int64_t ms) { now_ms_ += ms; }
  // Sets the date and time now shown, without moving the monotonic count.
  void SetWallClock(platform::DosDateTime at) {
    struct tm tm {};
    tm.tm_year = at.year - 1900;
    tm.tm_mon = at.month - 1;
    tm.tm_mday = at.day;
    tm.tm_hour = at.hour;
    tm.tm_min = at.minute;
    tm.tm_sec = at.second;
    wall_ = timegm(&tm) - static_cast<time_t>(now_ms_ / 1000);
  }
  // Moves the date and time by seconds (an operator setting the clock, a DST change).
  void JumpWallClock(int64_t seconds) { wall_ += static_cast<time_t>(seconds); }
  // An input source tells when its next input is due (nullopt: none scripted).
  void AddInputSource(std::function<std::optional<int64_t>()> due) {
    sources_.push_back(std::move(due));
  }

  std::vector<int> sleeps;
  std::vector<int> poll_timeouts;
  int yields = 0;
  std::function<void(int)> on_sleep;
  std::function<void(int)> on_poll;

 private:
  static constexpr int64_t kForeverMs = 3'600'000;
  int64_t now_ms_ = 0;
  time_t wall_ = 0;
  std::vector<std::function<std::optional<int64_t>()>> sources_;
};

}  // namespace fakes
