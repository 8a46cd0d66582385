#pragma once
// The three screens: forest, hut and hiring menu.
#include <cstdint>
#include <string>

#include "platform/screen/screen_units.h"

namespace module {

// "-", count times "=-", a line break, in the given colour.
void DrawSeparator(uint8_t count, platform::TextAttribute colour);
// Digits with a comma between groups of three from the right.
std::string GoldText(int32_t value);
// " (" in green, the key in blue, the rest of the label in green.
void MenuItem(char key, const std::string& rest);

void ShowForest();
void ShowHut();
void ShowHiringMenu();

}  // namespace module
