#pragma once
// Small text helpers used across the door driver and the module. Every result is
// cut at 255 characters.
#include <cstdint>
#include <string>

namespace door {

inline constexpr size_t kMaxText = 255;

std::string RepeatText(int16_t count, const std::string& text);
std::string PadRight(const std::string& text, int16_t width);
// ASCII letters only: the names and keys are CP437, whose other letters stay as they are.
// Inline: the name search calls them for every byte of Player.Dat's names.
inline char UpperChar(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}
inline char LowerChar(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}
std::string UpperText(const std::string& text);
std::string IntToText(int32_t value);
std::string TwoDigits(int32_t value);
// Seconds as m:ss, the minutes in as many digits as they take.
std::string MinutesAndSeconds(int64_t seconds);
// The whole text must be a number: blanks, an optional sign, decimal digits or '$'
// and hexadecimal digits; anything else, or a value outside 32 bits, gives 0.
int32_t TextToNumber(const std::string& text);

}  // namespace door
