#include "platform/screen/cp437.h"

#include <gtest/gtest.h>
#include <iconv.h>

#include <string>

namespace platform {
namespace {

std::string Glyphs(int from, int to) {
  std::string out;
  for (int code = from; code <= to; ++code) out += Cp437Utf8(static_cast<uint8_t>(code));
  return out;
}

TEST(Cp437, ControlCodesShowAsThePcGlyphs) {
  EXPECT_EQ(Glyphs(1, 31), "☺☻♥♦♣♠•◘○◙♂♀♪♫☼►◄↕‼¶§▬↨↑↓→←∟↔▲▼");
  EXPECT_EQ(Cp437Utf8(0x00), " ");
  EXPECT_EQ(Cp437Utf8(0x7F), "⌂");
  EXPECT_EQ(Cp437CodePoint(0xFF), U'\u00A0');
}

TEST(Cp437, AsciiIsItself) {
  for (int code = 0x20; code < 0x7F; ++code)
    EXPECT_EQ(Cp437Utf8(static_cast<uint8_t>(code)), std::string(1, static_cast<char>(code)));
}

TEST(Cp437, GlyphsTheProgramsUse) {
  EXPECT_EQ(Glyphs(0xB3, 0xB3) + Glyphs(0xBF, 0xC0) + Glyphs(0xC4, 0xC4) + Glyphs(0xD9, 0xDA),
            "│┐└─┘┌");
  EXPECT_EQ(Glyphs(0xF9, 0xFA) + Glyphs(0xFE, 0xFE), "∙·■");
  EXPECT_EQ(Glyphs(0x80, 0x87), "Çüéâäàåç");
}

// The upper half checked against the C library's own converter: a second,
// independent table.
TEST(Cp437, UpperHalfMatchesTheSystemConverter) {
  iconv_t cd = iconv_open("UTF-8", "CP437");
  if (cd == reinterpret_cast<iconv_t>(-1)) GTEST_SKIP() << "no CP437 converter";
  for (int code = 0x80; code <= 0xFF; ++code) {
    char in = static_cast<char>(code);
    char out[8] = {};
    char* inp = &in;
    char* outp = out;
    size_t inleft = 1;
    size_t outleft = sizeof out;
    ASSERT_NE(iconv(cd, &inp, &inleft, &outp, &outleft), static_cast<size_t>(-1)) << code;
    EXPECT_EQ(Cp437Utf8(static_cast<uint8_t>(code)), std::string(out, outp)) << std::hex << code;
  }
  iconv_close(cd);
}

TEST(Cp437, EveryGlyphIsOneCodePointInUtf8) {
  for (int code = 0; code < 256; ++code) {
    std::string_view g = Cp437Utf8(static_cast<uint8_t>(code));
    char32_t cp = Cp437CodePoint(static_cast<uint8_t>(code));
    size_t expected = cp < 0x80 ? 1 : cp < 0x800 ? 2 : 3;
    EXPECT_EQ(g.size(), expected) << code;
    EXPECT_GE(cp, U' ') << code;  // nothing a terminal would act on
    EXPECT_FALSE(cp >= 0x7F && cp < 0xA0) << code;
  }
}

// Each of the codes 1-255 shows a glyph of its own, so a glyph leads back to
// one code (0 is a blank like the space).
TEST(Cp437, EveryGlyphLeadsBackToItsCode) {
  for (int code = 1; code < 256; ++code)
    EXPECT_EQ(Cp437CodeOf(Cp437CodePoint(static_cast<uint8_t>(code))), code) << code;
  EXPECT_EQ(Cp437CodeOf(U' '), 0x20);
  EXPECT_EQ(Cp437CodeOf(U'\u20AC'), -1);  // the euro sign: after the PC's time
}

struct Utf8Case {
  const char* name;
  std::string bytes;
  long code_point;
};

class Utf8Decoding : public ::testing::TestWithParam<Utf8Case> {};

TEST_P(Utf8Decoding, WholeCharactersOnly) {
  EXPECT_EQ(DecodeUtf8(GetParam().bytes), GetParam().code_point);
}

INSTANTIATE_TEST_SUITE_P(Cp437, Utf8Decoding,
                         ::testing::Values(Utf8Case{"TwoBytes", "\xC3\xA9", 0xE9},
                                           Utf8Case{"ThreeBytes", "\xE2\x96\x88", 0x2588},
                                           Utf8Case{"FourBytes", "\xF0\x9F\x98\x80", 0x1F600},
                                           Utf8Case{"Overlong", "\xE0\x80\xAF", -1},
                                           Utf8Case{"Surrogate", "\xED\xA0\x80", -1},
                                           Utf8Case{"BeyondUnicode", "\xF4\x90\x80\x80", -1},
                                           Utf8Case{"CutShort", "\xE2\x96", -1},
                                           Utf8Case{"BadContinuation", "\xC3\x28", -1},
                                           Utf8Case{"AsciiIsNoLead", "A", -1},
                                           Utf8Case{"Empty", "", -1}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace platform
