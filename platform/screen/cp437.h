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
// The lowest code (1-255) whose glyph is the code point; -1 when the PC had none.
int Cp437CodeOf(char32_t cp);

// Bytes a UTF-8 character that starts with `lead` takes (2 to 4), 0 when the
// byte starts no character of more than one byte.
size_t Utf8Length(uint8_t lead);
// The code point of one complete UTF-8 character (as many bytes as its lead
// says); -1 when it is malformed: overlong, a surrogate or beyond U+10FFFF.
long DecodeUtf8(std::string_view bytes);

}  // namespace platform
