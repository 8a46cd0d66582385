#include "door/line_input.h"

#include <gtest/gtest.h>

#include "door/text_utils.h"
#include "door_fixture.h"

using namespace door;

namespace {

using doortest::RowText;

class LineInputTest : public doortest::DoorTest {
 protected:
  void SetUp() override {
    DoorTest::SetUp();
    OpenRemote();
  }
};

std::string Erased(int n) {
  return std::string(n, '\b') + std::string(n, ' ') + std::string(n, '\b');
}

TEST_F(LineInputTest, EditingTable) {
  const std::string letters27 = "abcdefghijklmnopqrstuvwxyz0";
  const std::string letters30 = letters27 + "123";
  struct Case {
    std::string keys;
    int16_t maximum;
    bool upper;
    std::string line;
    std::string echoed;
  };
  const Case cases[] = {
      {"abc def\x19\r", 30, false, "abc",
       "abc def" + Erased(1) + Erased(1) + Erased(1) + Erased(1)},
      {"abc  \x19\r", 30, false, "abc ", "abc  " + Erased(1)},
      {"ab\t\r", 30, false, "ab     ", "ab     "},
      {letters27 + "\t\r", 30, false, letters27 + "   ", letters27 + "   "},
      {"x\b\b\r", 30, false, "", "x" + Erased(1)},
      {"\r", 30, false, "", ""},
      {letters30 + "a1\t \x7e\b\r", 30, false, letters30.substr(0, 29), letters30 + Erased(1)},
      {letters30 + "\x19q\r", 30, false, "q", letters30 + RepeatText(30, Erased(1)) + "q"},
      {"aBz1{\r", 30, true, "ABZ1{", "ABZ1{"},
      {"ab\t\b\x18\x19 \r", 0, false, "", ""},
      {"hello world!\x18"
       "ok\r",
       30, false, "ok", "hello world!" + Erased(12) + "ok"},
      {"a\x01\x1b\x80\xff\x0a"
       "b\r",
       30, false, "ab", "ab"},
      // DEL, what most terminals send for Backspace, erases like 8.
      {"gar\x7f\x7f\x7fmar\r", 30, false, "mar", "gar" + RepeatText(3, Erased(1)) + "mar"},
      {"\x7f\x7fz\r", 30, false, "z", "z"},
      {std::string("\0H\0P", 4) + "\r", 30, false, "HP", "HP"},  // cursor keys as their scan codes
      {std::string(90, 'z') + "\r", 100, false, std::string(80, 'z'), std::string(80, 'z')},
      {"abc\r", -1, false, "", ""},
  };
  for (const Case& c : cases) {
    keys_.Type(c.keys);
    EXPECT_EQ(DoorInputLine(c.maximum, c.upper), c.line) << c.keys;
    EXPECT_EQ(line_.Sent(), c.echoed) << c.keys;
    EXPECT_EQ(keys_.Pending(), 0u) << c.keys;
    line_.calls.clear();
  }
}

TEST_F(LineInputTest, EchoReachesTheLocalScreen) {
  keys_.Type("Zola\b\r");
  EXPECT_EQ(DoorInputLine(30, false), "Zol");
  EXPECT_EQ(RowText(1, 1, 5), "Zol  ");
  EXPECT_EQ(platform::VideoMemory().cursor_column, platform::ScreenColumn(4));
}

TEST_F(LineInputTest, StopsWaitingWhenTheCallerIsGone) {
  TheDoor().CarrierLostHook = [] { TheDoor().Online = false; };
  keys_.Type("ab");
  line_.DropCarrierAt(clock_.MonotonicMs() + 2000);
  keys_.Type("c", clock_.MonotonicMs() + 2000);
  EXPECT_EQ(DoorInputLine(30, false), "abc");
  EXPECT_EQ(line_.Sent(), "ab");  // nothing goes to a line without carrier
}

TEST(CharInSet, Membership) {
  EXPECT_TRUE(CharInSet('a', "xyza"));
  EXPECT_FALSE(CharInSet('b', "xyza"));
  EXPECT_FALSE(CharInSet('a', ""));
  EXPECT_TRUE(CharInSet('\0', std::string("a\0", 2)));
}

}  // namespace
