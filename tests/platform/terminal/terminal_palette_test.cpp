#include "platform/terminal/terminal_palette.h"

#include <gtest/gtest.h>

#include <cstdio>

#include "support/count.h"

namespace platform {
namespace {

using platform_test::Count;

TextColours Colours() {
  TextColours c{};
  for (int i = 0; i < 16; ++i)
    c[i] =
        Rgb{static_cast<uint8_t>(i * 16), static_cast<uint8_t>(255 - i), static_cast<uint8_t>(i)};
  return c;
}

// One sequence for the whole update: xterm redraws its window once a sequence.
TEST(TerminalPalette, FirstProgrammingSetsAllSixteenInOneSequenceInTerminalOrder) {
  std::optional<TextColours> shown;
  std::string bytes = ProgramPalette(PaletteMethod::kOsc4, Colours(), shown);
  ASSERT_EQ(bytes.substr(0, 4), "\x1b]4;") << bytes;
  EXPECT_EQ(bytes.back(), '\x07');
  EXPECT_EQ(Count(bytes, "\x1b"), 1u) << bytes;
  EXPECT_EQ(Count(bytes, "\x07"), 1u) << bytes;
  EXPECT_EQ(Count(bytes, ";rgb:"), 16u) << bytes;
  // PC blue (1) is the terminal's colour 4, PC red (4) its colour 1.
  EXPECT_NE(bytes.find(";4;rgb:10/fe/01;"), std::string::npos) << bytes;
  EXPECT_NE(bytes.find(";1;rgb:40/fb/04;"), std::string::npos) << bytes;
  EXPECT_NE(bytes.find(";14;rgb:b0/f4/0b;"), std::string::npos) << bytes;  // PC 11
  EXPECT_NE(bytes.find(";15;rgb:f0/f0/0f\x07"), std::string::npos) << bytes;
  ASSERT_TRUE(shown);
  EXPECT_EQ(*shown, Colours());
}

TEST(TerminalPalette, OnlyChangedColoursAreSentAgain) {
  std::optional<TextColours> shown;
  ProgramPalette(PaletteMethod::kOsc4, Colours(), shown);
  EXPECT_EQ(ProgramPalette(PaletteMethod::kOsc4, Colours(), shown), "");
  TextColours next = Colours();
  next[6] = Rgb{1, 2, 3};
  EXPECT_EQ(ProgramPalette(PaletteMethod::kOsc4, next, shown), "\x1b]4;3;rgb:01/02/03\x07");
  next[1] = Rgb{4, 5, 6};
  next[8] = Rgb{7, 8, 9};
  EXPECT_EQ(ProgramPalette(PaletteMethod::kOsc4, next, shown),
            "\x1b]4;4;rgb:04/05/06;8;rgb:07/08/09\x07");
}

TEST(TerminalPalette, LinuxConsoleHasItsOwnSequences) {
  std::optional<TextColours> shown = Colours();
  TextColours next = Colours();
  next[9] = Rgb{0xAB, 0xCD, 0xEF};
  EXPECT_EQ(ProgramPalette(PaletteMethod::kLinuxConsole, next, shown), "\x1b]Pcabcdef");
  next[0] = Rgb{1, 2, 3};
  next[4] = Rgb{0x10, 0x20, 0x30};
  EXPECT_EQ(ProgramPalette(PaletteMethod::kLinuxConsole, next, shown),
            "\x1b]P0010203\x1b]P1102030");
  EXPECT_EQ(ResetPalette(PaletteMethod::kLinuxConsole), "\x1b]R");
  EXPECT_EQ(ResetPalette(PaletteMethod::kOsc4), "\x1b]104\x07");
  EXPECT_EQ(ResetPalette(PaletteMethod::kNone), "");
  std::optional<TextColours> none;
  EXPECT_EQ(ProgramPalette(PaletteMethod::kNone, next, none), "");
}

struct DefaultsCase {
  const char* name;
  std::string bytes;
  std::optional<Rgb> foreground, background;
};

TEST(TerminalPalette, ProbeTakesTheDefaultColoursWhereTheTerminalTellsThem) {
  const DefaultsCase cases[] = {
      {"FourDigitsAndOneSequenceEach",
       "\x1b]4;0;rgb:0/0/0\x07\x1b]10;rgb:d0d0/d0d0/d0d0\x1b\\\x1b]11;rgb:10/20/30\x07\x1b[?1c",
       Rgb{0xD0, 0xD0, 0xD0}, Rgb{0x10, 0x20, 0x30}},
      {"OneDigit", "\x1b]10;rgb:f/0/8\x07\x1b[?1c", Rgb{0xFF, 0x00, 0x88}, std::nullopt},
      {"BackgroundOnly", "\x1b]11;rgb:ffff/8000/0000\x07\x1b[?1c", std::nullopt,
       Rgb{0xFF, 0x7F, 0}},
      {"NotAColour", "\x1b]10;rgb:zz/00/00\x07\x1b]11;cmy:1/2/3\x07\x1b[?1c", std::nullopt,
       std::nullopt},
      {"CutShort", "\x1b]10;rgb:ff/ff\x07\x1b[?1c", std::nullopt, std::nullopt},
      {"NoAnswer", "\x1b[?1c", std::nullopt, std::nullopt},
  };
  for (const DefaultsCase& c : cases) {
    SCOPED_TRACE(c.name);
    PaletteProbeReply r = ParsePaletteProbe(c.bytes, true);
    EXPECT_TRUE(r.complete);
    EXPECT_EQ(r.foreground, c.foreground);
    EXPECT_EQ(r.background, c.background);
    EXPECT_EQ(r.other, "");
  }
}

TEST(TerminalPalette, ProbeAsksForTheSixteenColoursThenTheDeviceAttributes) {
  std::string probe = PaletteProbe(false);
  EXPECT_EQ(probe.substr(0, 8), "\x1b]4;0;?\x07");
  EXPECT_NE(probe.find("\x1b]4;15;?\x07\x1b[c"), std::string::npos) << probe;
  EXPECT_EQ(probe.find("]10;"), std::string::npos);
  EXPECT_NE(PaletteProbe(true).find("\x1b]4;15;?\x07\x1b]10;?\x07\x1b]11;?\x07\x1b[c"),
            std::string::npos);
}

TEST(TerminalPalette, ProbeTakesTheColoursTheTerminalTells) {
  PaletteProbeReply r = ParsePaletteProbe(
      "\x1b]4;1;rgb:ffff/8888/0000\x1b\\\x1b]4;2;rgb:00/11/22;3;rgb:33/44/55\x07"
      "\x1b]4;15;rgb:f/f/f\x07\x1b]4;16;rgb:12/34/56\x07\x1b]4;4;cmy:1/2/3\x07"
      "\x1b]4;rgb:01/02/03\x07\x1b[?1c",
      true);
  EXPECT_TRUE(r.complete);
  EXPECT_TRUE(r.osc4);
  AnsweredPalette expected;
  expected[1] = Rgb{0xFF, 0x88, 0x00};
  expected[2] = Rgb{0x00, 0x11, 0x22};
  expected[3] = Rgb{0x33, 0x44, 0x55};
  expected[15] = Rgb{0xFF, 0xFF, 0xFF};
  for (int i = 0; i < 16; ++i) EXPECT_EQ(r.entries[i], expected[i]) << "colour " << i;
  EXPECT_EQ(r.other, "");
}

TEST(TerminalPalette, RestoreSetsBackWhatTheTerminalTold) {
  AnsweredPalette all, some, none;
  for (int i = 0; i < 16; ++i) all[i] = Rgb{static_cast<uint8_t>(i), 0, 0xFF};
  some[1] = Rgb{0xFF, 0x88, 0x00};
  some[12] = Rgb{1, 2, 3};
  std::string every = "\x1b]4";
  for (int i = 0; i < 16; ++i) {
    char pair[24];
    snprintf(pair, sizeof pair, ";%d;rgb:%02x/00/ff", i, i);
    every += pair;
  }
  struct Case {
    const char* name;
    PaletteMethod method;
    const AnsweredPalette& answered;
    std::string bytes;
  };
  const Case cases[] = {
      {"AllTold", PaletteMethod::kOsc4, all, every + "\x07"},
      {"SomeTold", PaletteMethod::kOsc4, some,
       "\x1b]104\x07\x1b]4;1;rgb:ff/88/00;12;rgb:01/02/03\x07"},
      {"NoneTold", PaletteMethod::kOsc4, none, "\x1b]104\x07"},
      {"LinuxConsole", PaletteMethod::kLinuxConsole, all, "\x1b]R"},
      {"NoPalette", PaletteMethod::kNone, all, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(RestorePalette(c.method, c.answered), c.bytes) << c.name;
}

TEST(TerminalPalette, DefaultColoursGoInOneSequence) {
  Rgb a{1, 2, 3}, b{0xAB, 0xCD, 0xEF};
  EXPECT_EQ(SetDefaultColours(a, b), "\x1b]10;rgb:01/02/03;rgb:ab/cd/ef\x07");
  EXPECT_EQ(SetDefaultColours(a, std::nullopt), "\x1b]10;rgb:01/02/03\x07");
  EXPECT_EQ(SetDefaultColours(std::nullopt, b), "\x1b]11;rgb:ab/cd/ef\x07");
  EXPECT_EQ(SetDefaultColours(std::nullopt, std::nullopt), "");
}

struct ProbeCase {
  const char* name;
  std::string bytes;
  bool final;
  bool complete, osc4;
  std::string other;
};

void PrintTo(const ProbeCase& p, std::ostream* os) {
  *os << p.name;
}

class PaletteProbe : public ::testing::TestWithParam<ProbeCase> {};

TEST_P(PaletteProbe, SortsAnswersFromKeys) {
  const ProbeCase& c = GetParam();
  PaletteProbeReply r = ParsePaletteProbe(c.bytes, c.final);
  EXPECT_EQ(r.complete, c.complete);
  EXPECT_EQ(r.osc4, c.osc4);
  EXPECT_EQ(r.other, c.other);
}

INSTANTIATE_TEST_SUITE_P(
    Replies, PaletteProbe,
    ::testing::Values(
        ProbeCase{"Xterm", "\x1b]4;0;rgb:0000/0000/0000\x07\x1b[?64;1;2c", false, true, true, ""},
        ProbeCase{"StringTerminator", "\x1b]4;0;rgb:00/00/00\x1b\\\x1b[?1;2c", false, true, true,
                  ""},
        ProbeCase{"MultiplexerLeavesOutTheIndex", "\x1b]4;rgb:0000/0000/0000\x07\x1b[?1;2c", false,
                  true, true, ""},
        ProbeCase{"NoPaletteAnswer", "\x1b[?62;22c", false, true, false, ""},
        ProbeCase{"KeysAroundAnswers",
                  "ab\x1b]4;0;rgb:0/0/0\x07"
                  "c\x1b[?1c\x1b[A",
                  false, true, true, "abc\x1b[A"},
        ProbeCase{"AnswerNotYetComplete", "\x1b]4;0;rgb:00", false, false, false, ""},
        ProbeCase{"DeviceAnswerCutShort", "\x1b]4;0;rgb:0/0/0\x07\x1b[?6", false, false, true, ""},
        ProbeCase{"CutShortAtTheEndIsDropped", "x\x1b]4;0;rg", true, false, false, "x"},
        ProbeCase{"NoAnswerAtAll", "q", true, false, false, "q"},
        ProbeCase{"LoneEscapeIsAKey", "\x1b", true, false, false, "\x1b"},
        ProbeCase{"OtherOscIsNoPaletteAnswer", "\x1b]11;rgb:0/0/0\x07\x1b[?1c", false, true, false,
                  ""}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace platform
