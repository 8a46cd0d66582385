#pragma once
// Text and colour to the local screen and, on a remote call, to the caller.
#include <cstdint>
#include <string>

#include "platform/screen/screen_units.h"

namespace door {

// False while the door is not open; otherwise redraws a status bar whose row
// changed (RedrawStatusLineIfMoved), then true. Every output and key read asks it first.
bool CheckDoorOpen();
void DoorWrite(const std::string& text);
void DoorWriteLn(const std::string& text, int16_t count);
void DoorSendCodes(const std::string& text, int16_t count);
void DoorBackspace(int16_t count);
void DoorClearScreen();
void DoorSetColor(platform::TextAttribute attribute);

}  // namespace door
