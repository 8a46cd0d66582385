#include "platform/terminal/key_decoder.h"

#include <gtest/gtest.h>

#include <vector>

namespace platform {
namespace {

std::vector<int> Drain(KeyDecoder& d, int64_t now) {
  std::vector<int> codes;
  for (int c = d.NextCode(now); c >= 0; c = d.NextCode(now)) codes.push_back(c);
  return codes;
}

struct KeyCase {
  const char* name;
  std::string bytes;
  std::vector<int> codes;
};

void PrintTo(const KeyCase& k, std::ostream* os) {
  *os << k.name;
}

class KeySequences : public ::testing::TestWithParam<KeyCase> {};

TEST_P(KeySequences, BecomePcCodes) {
  KeyDecoder d;
  d.Push(GetParam().bytes, 1000);
  // A complete sequence needs no waiting; the lone ESC case waits its time.
  std::vector<int> codes = Drain(d, 1000);
  if (codes != GetParam().codes) codes = Drain(d, 1000 + kEscapeWaitMs);
  EXPECT_EQ(codes, GetParam().codes);
}

INSTANTIATE_TEST_SUITE_P(
    Keys, KeySequences,
    ::testing::Values(
        KeyCase{"Up", "\x1b[A", {0, 72}}, KeyCase{"Down", "\x1b[B", {0, 80}},
        KeyCase{"Right", "\x1b[C", {0, 77}}, KeyCase{"Left", "\x1b[D", {0, 75}},
        KeyCase{"UpApplication", "\x1bOA", {0, 72}}, KeyCase{"HomeH", "\x1b[H", {0, 71}},
        KeyCase{"EndF", "\x1b[F", {0, 79}}, KeyCase{"HomeOH", "\x1bOH", {0, 71}},
        KeyCase{"Find", "\x1b[1~", {0, 71}}, KeyCase{"Select", "\x1b[4~", {0, 79}},
        KeyCase{"Home7", "\x1b[7~", {0, 71}}, KeyCase{"End8", "\x1b[8~", {0, 79}},
        KeyCase{"Insert", "\x1b[2~", {0, 82}}, KeyCase{"Delete", "\x1b[3~", {0, 83}},
        KeyCase{"PageUp", "\x1b[5~", {0, 73}}, KeyCase{"PageDown", "\x1b[6~", {0, 81}},
        KeyCase{"F1", "\x1bOP", {0, 59}}, KeyCase{"F4", "\x1bOS", {0, 62}},
        KeyCase{"F5", "\x1b[15~", {0, 63}}, KeyCase{"F10", "\x1b[21~", {0, 68}},
        KeyCase{"F12Dropped", "\x1b[24~", {}}, KeyCase{"CtrlUpIsUp", "\x1b[1;5A", {0, 72}},
        KeyCase{"Enter", "\r", {13}}, KeyCase{"Backspace", "\x08", {8}},
        KeyCase{"Del", "\x7f", {8}}, KeyCase{"Tab", "\t", {9}}, KeyCase{"CtrlA", "\x01", {1}},
        KeyCase{"CtrlC", "\x03", {3}}, KeyCase{"CtrlZ", "\x1a", {26}},
        KeyCase{"NulIsCtrlAt", std::string("\0", 1), {0, 3}},
        KeyCase{"Letters", "aZ 9", {'a', 'Z', ' ', '9'}},
        KeyCase{"HighBytes", "\x82\xdb\xff", {0x82, 0xDB, 0xFF}},
        KeyCase{"LoneEscape", "\x1b", {27}}, KeyCase{"EscapeThenLetter", "\x1bx", {27, 'x'}},
        KeyCase{"TwoEscapes", "\x1b\x1b", {27, 27}},
        KeyCase{"KeysInARow", "a\x1b[Ab\r", {'a', 0, 72, 'b', 13}},
        KeyCase{"MouseReportIsNoKey", "\x1b[M !!", {}},
        KeyCase{"TerminalAnswerIsNoKey", "\x1b[?62;22c", {}},
        KeyCase{"LatePaletteAnswerIsNoKey", "\x1b]4;0;rgb:0000/0000/0000\x07", {}},
        KeyCase{"AnswerEndedBySt", "\x1b]4;0;rgb:00/00/00\x1b\\", {}},
        KeyCase{"KeysAroundAnAnswer",
                "a\x1b]4;1;rgb:12/34/56\x07"
                "b",
                {'a', 'b'}},
        KeyCase{"Utf8Letter", "\xc3\xb6", {0x94}}, KeyCase{"Utf8Block", "\xe2\x96\x88", {0xDB}},
        KeyCase{"Utf8NoBreakSpace", "\xc2\xa0", {0xFF}},
        KeyCase{"Utf8WithoutPcCodeIsNoKey", "\xe2\x82\xac", {}},
        KeyCase{"Utf8CutShortIsBytes", "\xc3x", {0xC3, 'x'}},
        KeyCase{"Utf8LeadAloneIsAByte", "\xc3", {0xC3}},
        KeyCase{"OverlongUtf8IsBytes", "\xe0\x80\x80", {0xE0, 0x80, 0x80}},
        KeyCase{"KeypadApplicationDigits", "\x1bOp\x1bOy\x1bOM", {'0', '9', 13}},
        KeyCase{"ShiftTabIsTab", "\x1b[Z", {9}}, KeyCase{"ModifiedF1", "\x1b[1;2P", {0, 59}},
        KeyCase{"SgrMouseIsNoKey", "\x1b[<0;12;5Mx", {'x'}},
        KeyCase{"IntermediateSequenceIsNoKey", "\x1b[ qa", {'a'}},
        KeyCase{"ControlCutsSequenceShort", "\x1b[1\r", {13}},
        KeyCase{"AltLetter", "\x1bx\x1b\r", {27, 'x', 27, 13}},
        KeyCase{"StringEndedByNextSequence", "\x1bPqq\x1b[A", {0, 72}},
        KeyCase{"EscapeThenBracketIsTwoKeys", "\x1b[", {27, '['}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(KeyDecoder, LoneEscapeWaitsItsTimeThenIsGivenOut) {
  KeyDecoder d;
  EXPECT_EQ(d.PendingTimeoutMs(0), -1);
  d.Push("\x1b", 1000);
  EXPECT_FALSE(d.HasCode(1000));
  EXPECT_EQ(d.PendingTimeoutMs(1000), kEscapeWaitMs);
  EXPECT_EQ(d.PendingTimeoutMs(1030), kEscapeWaitMs - 30);
  EXPECT_EQ(d.NextCode(1000 + kEscapeWaitMs - 1), -1);
  EXPECT_EQ(d.NextCode(1000 + kEscapeWaitMs), 27);
  EXPECT_EQ(d.PendingTimeoutMs(1000 + kEscapeWaitMs), -1);
  EXPECT_EQ(d.NextCode(5000), -1);
}

TEST(KeyDecoder, SequenceSplitAcrossReadsIsOneKey) {
  KeyDecoder d;
  d.Push("\x1b", 1000);
  d.Push("[", 1010);
  EXPECT_EQ(d.NextCode(1040), -1) << "the wait runs from the last byte";
  d.Push("B", 1045);
  EXPECT_EQ(Drain(d, 1045), (std::vector<int>{0, 80}));
  EXPECT_EQ(d.PendingTimeoutMs(1045), -1);
}

TEST(KeyDecoder, CharacterAndAnswerSplitAcrossReads) {
  KeyDecoder d;
  d.Push("\xe2\x96", 1000);
  EXPECT_EQ(d.NextCode(1000), -1);
  EXPECT_GE(d.PendingTimeoutMs(1000), 0) << "the rest of the character is waited for";
  d.Push("\x91", 1010);
  EXPECT_EQ(Drain(d, 1010), (std::vector<int>{0xB0}));  // U+2591
  d.Push("\x1b]4;0;rgb:00", 2000);
  d.Push("00/0000/0000", 2010);
  d.Push("\x07z", 2020);
  EXPECT_EQ(Drain(d, 2020), (std::vector<int>{'z'}));
  EXPECT_EQ(d.PendingTimeoutMs(2020), -1);
}

TEST(KeyDecoder, LongInputLosesNoKey) {
  KeyDecoder d;
  std::string many;
  std::vector<int> expected;
  for (int i = 0; i < 2000; ++i) {
    many += static_cast<char>('a' + i % 26);
    expected.push_back('a' + i % 26);
    if (i % 100 == 0) {
      many += "\x1b[A";
      expected.push_back(0);
      expected.push_back(72);
    }
  }
  d.Push(many, 0);
  EXPECT_EQ(Drain(d, 0), expected);
}

// Streams that once hung or crashed the decoder, and other hostile input: every
// byte is taken, nothing is held for good, and the keys after it still come.
class HostileInput : public ::testing::TestWithParam<KeyCase> {};

TEST_P(HostileInput, IsTakenAndKeysAfterItCome) {
  KeyDecoder d;
  d.Push(GetParam().bytes, 1000);
  std::vector<int> codes = Drain(d, 1000);
  std::vector<int> late = Drain(d, 1000 + kEscapeWaitMs);
  codes.insert(codes.end(), late.begin(), late.end());
  EXPECT_EQ(codes, GetParam().codes);
  EXPECT_EQ(d.PendingTimeoutMs(1000 + kEscapeWaitMs), -1) << "nothing is held for good";
  d.Push("z", 2000);
  EXPECT_EQ(Drain(d, 2000), (std::vector<int>{'z'}));
}

INSTANTIATE_TEST_SUITE_P(
    Streams, HostileInput,
    ::testing::Values(KeyCase{"LongCsiParameters", "\x1b[" + std::string(255, '1'), {}},
                      KeyCase{"LongCsiThenFinal", "\x1b[" + std::string(5000, '1') + "A", {}},
                      KeyCase{"LongOsc", "\x1b]" + std::string(255, 'a'), {}},
                      KeyCase{"OscPastItsBound", "\x1b]" + std::string(5000, 'a'),
                              std::vector<int>(5000 - 4096, 'a')},
                      KeyCase{"CommaIntermediateRight", "\x1b[,C", {}},
                      KeyCase{"CommaIntermediateUp", "\x1b[,A", {}},
                      KeyCase{"TwoCommasRight", "\x1b[,,C", {}},
                      KeyCase{"CutMouseReport", "\x1b[M", {}}, KeyCase{"CutLinuxKey", "\x1b[[", {}},
                      KeyCase{"ManyEscapes", std::string(300, '\x1b'), std::vector<int>(300, 27)},
                      KeyCase{"DcsEndedBySt", "\x1bP1$r0m\x1b\\", {}},
                      KeyCase{"ApcEndedByC1St", "\x1b_abc\x9c", {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(KeyDecoder, LinuxConsoleFunctionKeys) {
  KeyDecoder d;
  d.Push("\x1b[[A\x1b[[E\x1b[1~", 0);
  EXPECT_EQ(Drain(d, 0), (std::vector<int>{0, 59, 0, 63, 0, 71}));
}

}  // namespace
}  // namespace platform
