#include "platform/line/line_key_filter.h"

#include <gtest/gtest.h>

#include <vector>

namespace platform {
namespace {

struct Read {
  std::string bytes;
  int64_t atMs;
};

struct FilterCase {
  const char* name;
  std::vector<Read> reads;
  std::string typed;  // what the module gets once every wait is over
};

void PrintTo(const FilterCase& c, std::ostream* os) {
  *os << c.name;
}

class LineKeys : public ::testing::TestWithParam<FilterCase> {};

TEST_P(LineKeys, ReachTheModuleAsTyped) {
  LineKeyFilter filter;
  std::string out;
  int64_t last = 0;
  for (const Read& read : GetParam().reads) {
    filter.Push(read.bytes, read.atMs, out);
    last = read.atMs;
  }
  filter.Release(last + kEscapeWaitMs, out);
  EXPECT_EQ(out, GetParam().typed);
  EXPECT_EQ(filter.PendingTimeoutMs(last + kEscapeWaitMs), -1) << "nothing stays held";
}

const std::string kNul("\0", 1);

INSTANTIATE_TEST_SUITE_P(
    Sequences, LineKeys,
    ::testing::Values(
        FilterCase{"Up", {{"\x1b[A", 0}}, ""}, FilterCase{"Left", {{"\x1b[D", 0}}, ""},
        FilterCase{"Home", {{"\x1b[H", 0}}, ""}, FilterCase{"HomeVt", {{"\x1b[1~", 0}}, ""},
        FilterCase{"UpApplication", {{"\x1bOA", 0}}, ""}, FilterCase{"F1", {{"\x1bOP", 0}}, ""},
        FilterCase{"F12", {{"\x1b[24~", 0}}, ""}, FilterCase{"CtrlRight", {{"\x1b[1;5C", 0}}, ""},
        FilterCase{"LinuxConsoleF1", {{"\x1b[[A", 0}}, ""},
        FilterCase{"MouseReport", {{"\x1b[M !!x", 0}}, "x"},
        FilterCase{"CutMouseReport", {{"\x1b[M !", 0}}, ""},
        FilterCase{"LinuxConsoleCutByALetter", {{"\x1b[[Fx", 0}}, "Fx"},
        FilterCase{"CutLinuxConsoleKey", {{"\x1b[[", 0}}, ""},
        FilterCase{"SgrMouse", {{"\x1b[<0;12;5Mx", 0}}, "x"},
        FilterCase{"InsideAName", {{"ma\x1b[Dr\x1b[Cla\r", 0}}, "marla\r"},
        FilterCase{"SplitAcrossReads", {{"a\x1b", 0}, {"[", 10}, {"1;5", 20}, {"Ab", 30}}, "ab"},
        FilterCase{"SplitAfterEscape", {{"\x1b", 0}, {"OB", 40}}, ""},
        FilterCase{"LoneEscape", {{"\x1b", 0}}, "\x1b"},
        FilterCase{"EscapeThenLetter", {{"\x1bq", 0}}, "\x1bq"},
        FilterCase{"EscapeEscape", {{"\x1b\x1b", 0}}, "\x1b\x1b"},
        FilterCase{"EscapeBeforeASequence", {{"\x1b\x1b[A", 0}}, "\x1b"},
        FilterCase{"EscapeThenBracketAlone", {{"\x1b[", 0}}, "\x1b["},
        FilterCase{"EscapeThenBracketLate", {{"\x1b", 0}, {"[A", 500}}, "\x1b[A"},
        FilterCase{"CutAtTheBound", {{"\x1b[" + std::string(32, '1') + "Az", 0}}, "z"},
        FilterCase{"PastTheBound", {{"\x1b[" + std::string(5000, '1') + "Az", 0}}, "z"},
        FilterCase{"CutByControl", {{"\x1b[12\rx", 0}}, "\rx"},
        FilterCase{"CutByHighByte", {{"\x1b[1\x82", 0}}, "\x82"},
        FilterCase{"CutByTime", {{"\x1b[12", 0}, {"Ax", 200}}, "Ax"},
        FilterCase{"EnterAndDel", {{"ab\x7f\r" + kNul + "\n", 0}}, "ab\x7f\r" + kNul + "\n"},
        FilterCase{"KeypadApplication", {{"\x1bOq\x1bOy\x1bOM", 0}}, "19\r"},
        FilterCase{"ShiftTab", {{"\x1b[Z", 0}}, "\t"},
        FilterCase{
            "TelnetCommandsUntouched", {{"\xff\xfb\x01\xff\xf1y", 0}}, "\xff\xfb\x01\xff\xf1y"},
        FilterCase{"HighBytesAndCp437", {{"\x82\xdb\xff", 0}}, "\x82\xdb\xff"},
        FilterCase{"OscIsTyping", {{"\x1b]x", 0}}, "\x1b]x"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(LineKeyFilter, LoneEscapeWaitsItsTimeFromTheLastByte) {
  LineKeyFilter filter;
  std::string out;
  EXPECT_EQ(filter.PendingTimeoutMs(0), -1);
  filter.Push("x\x1b", 1000, out);
  EXPECT_EQ(out, "x");
  EXPECT_EQ(filter.PendingTimeoutMs(1000), kEscapeWaitMs);
  EXPECT_EQ(filter.PendingTimeoutMs(1030), kEscapeWaitMs - 30);
  filter.Release(1000 + kEscapeWaitMs - 1, out);
  EXPECT_EQ(out, "x");
  filter.Release(1000 + kEscapeWaitMs, out);
  EXPECT_EQ(out, "x\x1b");
  EXPECT_EQ(filter.PendingTimeoutMs(1000 + kEscapeWaitMs), -1);
}

TEST(LineKeyFilter, PartOfASequenceRestartsTheWait) {
  LineKeyFilter filter;
  std::string out;
  filter.Push("\x1b", 1000, out);
  filter.Push("[", 1040, out);
  EXPECT_EQ(filter.PendingTimeoutMs(1060), kEscapeWaitMs - 20);
  filter.Release(1060, out);
  filter.Push("A", 1080, out);
  EXPECT_EQ(out, "");
  EXPECT_EQ(filter.PendingTimeoutMs(1080), -1);
}

TEST(LineKeyFilter, FlushHandsOnTheHeldEscapeAtOnce) {
  LineKeyFilter filter;
  std::string out;
  filter.Push("\x1b", 1000, out);
  filter.Flush(out);
  EXPECT_EQ(out, "\x1b");
  filter.Push("\x1b[5", 1000, out);
  filter.Flush(out);
  EXPECT_EQ(out, "\x1b") << "a cut-off sequence is no typing";
  EXPECT_EQ(filter.PendingTimeoutMs(1000), -1);
}

}  // namespace
}  // namespace platform
