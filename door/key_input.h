#pragma once
// Key input, and the door's time keeping while it waits.
#include <cstdint>

namespace door {

uint8_t DoorGetKey();
// Calls the carrier-lost hook when the caller has gone (line or local hang-up, or
// the end of a local call's keys).
void CheckCarrier();
// The line's send queue is full: waits in the event loop until the line takes
// more, with the deadlines running as in the key wait (the time and inactivity
// limits end a caller who reads nothing). False, at once, for a byte written from
// inside that wait (a warning, the last message): it is dropped.
bool WaitForRoomToSend();
void ReleaseTimeSlice();
void LowTimeWarning();

}  // namespace door
