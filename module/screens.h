#pragma once
// The three screens: forest, hut and hiring menu.
#include <cstdint>
#include <string>

namespace module {

// "-", count times "=-", a line break, in the given colour.
void DrawSeparator(uint8_t count, uint8_t colour);
// Digits with a comma between groups of three from the right.
std::string GoldText(int32_t value);
// " (" in green, the key in blue, the rest of the label in green.
void MenuItem(char key, const std::string& rest);

void ShowForest();
void ShowHut();
void ShowHiringMenu();

}  // namespace module
