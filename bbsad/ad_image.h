#pragma once
// The advertisement's picture in the screen image format (bbsad/picture/ holds
// its editable source; tools/ad_encoder makes ad_image.cpp from it).
#include <cstdint>

namespace bbsad {

extern const uint8_t AdImage[];
extern const uint16_t kAdImageLength;

}  // namespace bbsad
