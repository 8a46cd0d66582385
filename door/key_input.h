#pragma once
// Key input, and the door's time keeping while it waits.
#include <cstdint>

uint8_t DoorGetKey();
bool KeyWaiting();
void ReleaseTimeSlice();
void LowTimeWarning();
