#pragma once
// Key input, and the door's time keeping while it waits.
#include <cstdint>

uint8_t DoorGetKey();
bool KeyWaiting();
// Calls the carrier-lost hook when the caller has gone (line or local hang-up).
void CheckCarrier();
void ReleaseTimeSlice();
void LowTimeWarning();
