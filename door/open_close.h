#pragma once
// Opening and closing the door, and the three forced ends.
#include <cstdint>
#include <string>

#include "door/door_state.h"

namespace door {

// The most time the door counts down from; it takes more as its maximum.
inline constexpr int32_t kMostDoorSeconds = 60000;

void OpenDoor(int32_t port, int32_t speed, const std::string& fullName, const std::string& handle,
              int32_t secondsLeft, TerminalEmulation emulation, uint8_t statusRow);
[[noreturn]] void CloseDoor();
[[noreturn]] void CarrierLost();
[[noreturn]] void InactivityTimeout();
[[noreturn]] void TimeExpired();

}  // namespace door
