#pragma once
// The line editor: one line from either keyboard, echoed to both screens.
#include <cstdint>
#include <string>

namespace door {

std::string DoorInputLine(int16_t maximum, bool upper);
bool CharInSet(char ch, const std::string& set);

}  // namespace door
