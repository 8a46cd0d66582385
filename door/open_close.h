#pragma once
// Opening and closing the door, the door's clock and the three forced ends.
#include <cstdint>
#include <string>

void OpenDoor(int32_t port, int32_t speed, const std::string& fullName, const std::string& handle,
              int32_t secondsLeft, uint8_t emulation, uint8_t statusRow);
[[noreturn]] void CloseDoor();
int32_t ClockSeconds();
[[noreturn]] void CarrierLost();
[[noreturn]] void InactivityTimeout();
[[noreturn]] void TimeExpired();
