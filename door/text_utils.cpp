#include "door/text_utils.h"

#include <cstdint>

namespace door {

namespace {

std::string Cut(std::string text) {
  if (text.size() > kMaxText) text.resize(kMaxText);
  return text;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::string RepeatText(int16_t count, const std::string& text) {
  std::string result;
  for (int16_t i = 0; i < count && result.size() < kMaxText; ++i) result += text;
  return Cut(std::move(result));
}

std::string PadRight(const std::string& text, int16_t width) {
  std::string result = text;
  if (width > 0 && result.size() < static_cast<size_t>(width)) result.resize(width, ' ');
  return Cut(std::move(result));
}

std::string UpperText(const std::string& text) {
  std::string result = text;
  for (char& c : result) c = UpperChar(c);
  return Cut(std::move(result));
}

std::string IntToText(int32_t value) {
  return std::to_string(value);
}

std::string TwoDigits(int32_t value) {
  std::string text = IntToText(value);
  return text.size() == 1 ? "0" + text : text;
}

std::string MinutesAndSeconds(int64_t seconds) {
  return std::to_string(seconds / 60) + ":" + TwoDigits(static_cast<int32_t>(seconds % 60));
}

int32_t TextToNumber(const std::string& text) {
  size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  int base = 10;
  if (i < text.size() && text[i] == '$') {
    base = 16;
    ++i;
  }
  if (i == text.size()) return 0;
  // The magnitude may reach 2^31 for the most negative value; more is out of range.
  const int64_t limit = negative ? int64_t{1} << 31 : (int64_t{1} << 31) - 1;
  int64_t magnitude = 0;
  for (; i < text.size(); ++i) {
    int digit =
        base == 16 ? HexDigit(text[i]) : (text[i] >= '0' && text[i] <= '9' ? text[i] - '0' : -1);
    if (digit < 0) return 0;
    magnitude = magnitude * base + digit;
    if (magnitude > limit) return 0;
  }
  return static_cast<int32_t>(negative ? -magnitude : magnitude);
}

}  // namespace door
