#pragma once

namespace module {

// The key loops of the three screens: forest, hut and hiring menu.

void ForestLoop();
void HutLoop();
void HiringLoop();

}  // namespace module
