#include "door/door_clock.h"

#include <array>

#include "door/door_state.h"
#include "platform/process/clock.h"

namespace door {

namespace {

constexpr std::array<int, 12> kDaysBeforeMonth = {0,   31,  59,  90,  120, 151,
                                                  181, 212, 243, 273, 304, 334};

void TakeOrigin() {
  DoorClockOrigin& origin = TheDoor().ClockOrigin;
  platform::Clock& clock = platform::TheClock();
  platform::DosDateTime now = clock.LocalNow();
  origin.seconds =
      SecondsFromDateTime(now.year, now.month, now.day, now.hour, now.minute, now.second);
  origin.origin_ms = clock.MonotonicMs();
  origin.taken = true;
}

int64_t MsSinceOrigin() {
  const DoorClockOrigin& origin = TheDoor().ClockOrigin;
  if (!origin.taken) TakeOrigin();
  return platform::TheClock().MonotonicMs() - origin.origin_ms;
}

}  // namespace

int32_t SecondsFromDateTime(int year, int month, int day, int hour, int minute, int second) {
  int daysBefore = (month >= 1 && month <= 12) ? kDaysBeforeMonth[month - 1] : 0;
  // The count wraps in 32 bits like the original arithmetic (from 2048 on); the
  // key loop subtracts in the same wrapping arithmetic, so elapsed time stays right.
  uint32_t total = static_cast<uint32_t>(year - 1980) * 31536000u +
                   static_cast<uint32_t>(daysBefore + day) * 86400u +
                   static_cast<uint32_t>(hour * 3600 + minute * 60 + second);
  return static_cast<int32_t>(total);
}

int32_t ClockSeconds() {
  int64_t elapsed = MsSinceOrigin() / 1000;
  return static_cast<int32_t>(static_cast<uint32_t>(TheDoor().ClockOrigin.seconds) +
                              static_cast<uint32_t>(elapsed));
}

int32_t ClockSecondsBetween(int32_t earlier, int32_t later) {
  return static_cast<int32_t>(static_cast<uint32_t>(later) - static_cast<uint32_t>(earlier));
}

int MsUntilNextClockSecond() {
  int64_t ms = MsSinceOrigin();
  return static_cast<int>(1000 - ms % 1000);
}

void ResetClockSeconds() {
  TheDoor().ClockOrigin = DoorClockOrigin{};
}

}  // namespace door
