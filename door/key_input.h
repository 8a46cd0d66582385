#pragma once
// Key input, and the door's time keeping while it waits.
#include <cstdint>

uint8_t DoorGetKey();
bool KeyWaiting();
// Calls the carrier-lost hook when the caller has gone (line or local hang-up, or
// the end of a local call's keys).
void CheckCarrier();
void ReleaseTimeSlice();
void LowTimeWarning();
