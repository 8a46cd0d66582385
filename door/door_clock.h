#pragma once
// The door's clock: whole seconds that never jump with the wall clock.
#include <cstdint>

namespace door {

// Seconds by the date-and-time formula at the first call, then counted on the
// monotonic clock, so a change of the wall clock neither ends a call nor extends it.
int32_t ClockSeconds();
// Seconds from one ClockSeconds count to a later one, across the count's 32-bit wrap.
int32_t ClockSecondsBetween(int32_t earlier, int32_t later);
// Milliseconds until ClockSeconds next counts up (1 to 1000).
int MsUntilNextClockSecond();
// The next ClockSeconds reads the date and time afresh (after a new clock is installed).
void ResetClockSeconds();
// The date-and-time formula itself: every year 365 days, counted from 1980, in 32 bits.
int32_t SecondsFromDateTime(int year, int month, int day, int hour, int minute, int second);

}  // namespace door
