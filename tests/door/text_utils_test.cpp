#include "door/text_utils.h"

#include <gtest/gtest.h>

#include <climits>

#include "door/door_state.h"
#include "door/status_bar.h"

using namespace door;

namespace {

struct NumberCase {
  const char* text;
  int32_t value;
};

TEST(TextToNumber, TakesOnlyAWholeNumber) {
  const NumberCase cases[] = {
      {"123", 123},
      {"  42", 42},
      {"\t7", 7},
      {"-17", -17},
      {"+5", 5},
      {"007", 7},
      {"$1F", 31},
      {"$ff", 255},
      {"-$10", -16},
      {"2147483647", INT32_MAX},
      {"-2147483648", INT32_MIN},
      {"$7FFFFFFF", INT32_MAX},
      {"", 0},
      {"   ", 0},
      {"-", 0},
      {"$", 0},
      {"12a", 0},
      {"12 ", 0},
      {"1.5", 0},
      {"1 2", 0},
      {"--1", 0},
      {"$G", 0},
      {"0x10", 0},
      {"2147483648", 0},
      {"-2147483649", 0},
      {"$80000000", 0},
      {"99999999999999999999", 0},
  };
  for (const NumberCase& c : cases)
    EXPECT_EQ(TextToNumber(c.text), c.value) << '"' << c.text << '"';
}

TEST(TextUtilities, RepeatAndPadCutAt255) {
  EXPECT_EQ(RepeatText(-1, "ab"), "");
  EXPECT_EQ(RepeatText(0, "ab"), "");
  EXPECT_EQ(RepeatText(3, "ab"), "ababab");
  EXPECT_EQ(RepeatText(200, "ab").size(), 255u);
  EXPECT_EQ(PadRight("0123456789", 6), "0123456789");
  EXPECT_EQ(PadRight("ab", 5), "ab   ");
  EXPECT_EQ(PadRight("ab", -3), "ab");
  EXPECT_EQ(PadRight("ab", 300).size(), 255u);
  EXPECT_EQ(PadRight(std::string(300, 'x'), 1).size(), 255u);
}

TEST(TextUtilities, UpperTurnsOnlyLatinLetters) {
  EXPECT_EQ(UpperText("abz AZ 09 {}`@\x82"), "ABZ AZ 09 {}`@\x82");
  // One letter at a time: the neighbours of the ranges ('@' '[' '`' '{') and CP437 stay.
  const std::string in = "@AZ[`az{\x82\x9a";
  std::string up, low;
  for (char c : in) up += UpperChar(c), low += LowerChar(c);
  EXPECT_EQ(up, "@AZ[`AZ{\x82\x9a");
  EXPECT_EQ(low, "@az[`az{\x82\x9a");
}

TEST(TextUtilities, NumbersAsText) {
  EXPECT_EQ(IntToText(0), "0");
  EXPECT_EQ(IntToText(-5), "-5");
  EXPECT_EQ(IntToText(INT32_MIN), "-2147483648");
  EXPECT_EQ(TwoDigits(7), "07");
  EXPECT_EQ(TwoDigits(0), "00");
  EXPECT_EQ(TwoDigits(12), "12");
  EXPECT_EQ(TwoDigits(-5), "-5");
  EXPECT_EQ(TwoDigits(100), "100");
  EXPECT_EQ(MinutesAndSeconds(0), "0:00");
  EXPECT_EQ(MinutesAndSeconds(75), "1:15");
  EXPECT_EQ(MinutesAndSeconds(3599), "59:59");
  EXPECT_EQ(MinutesAndSeconds(60000), "1000:00");
}

TEST(FormatTimeLeft, HoursMinutesSeconds) {
  const NumberCase cases[] = {{"01:02:05", 3725}, {"00:00:00", 0},
                              {"-00:00:03", -3},  {"100:00:00", 360000},
                              {"-00:01:15", -75}, {"-596523:14:08", INT32_MIN}};
  for (const NumberCase& c : cases) {
    TheDoor().SecondsLeft = c.value;
    EXPECT_EQ(FormatTimeLeft(), c.text) << c.value;
  }
}

}  // namespace
