#pragma once
// Code page 437 as a PC showed it: every one of the 256 codes is a glyph, the
// control codes included (the smileys, card suits, arrows and the house).
#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

// The Unicode code point of the glyph for a CP437 code; 0 shows as a blank.
char32_t Cp437CodePoint(uint8_t code);
// A code point of the basic plane as UTF-8 (one to three bytes).
std::string EncodeUtf8(char32_t cp);
// The same glyph as UTF-8 (one to three bytes).
std::string_view Cp437Utf8(uint8_t code);

}  // namespace platform
