// The display's colour policy, frame by frame, without a terminal.
#include "platform/terminal/colour_policy.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

constexpr Rgb kRed{255, 0, 0};

// The power-on colours with PC blue (1) turned red, as a fade step leaves them.
TextColours Faded() {
  TextColours c = DefaultTextColours();
  c[1] = kRed;
  return c;
}

constexpr TerminalTraits kXterm{};
constexpr TerminalTraits kLinux{.linux_console = true};
constexpr TerminalTraits kMono{.monochrome = true};

struct PolicyCase {
  const char* name;
  TerminalTraits traits;
  PaletteMethod palette;
  bool faded;    // the DAC holds Faded(), else the power-on colours
  bool closing;  // the last frame
  ColourMemory before;
  // Expected:
  ColourMode mode;
  const char* palette_has;  // a part of the palette bytes; nullptr: none are sent
  bool repaint;
  ColourMemory after;
  bool shapes = true;
};

void PrintTo(const PolicyCase& p, std::ostream* os) {
  *os << p.name;
}

const std::optional<TextColours> kNoPalette;
const std::optional<TextColours> kFadedPalette = Faded();
const std::optional<TextColours> kDefaultPalette = DefaultTextColours();

class ColourPolicy : public ::testing::TestWithParam<PolicyCase> {};

TEST_P(ColourPolicy, ChoosesTheFrame) {
  const PolicyCase& c = GetParam();
  ColourInput input{c.traits, c.palette, c.faded ? Faded() : DefaultTextColours(), c.closing};
  ColourChoice choice = ChooseColours(input, c.before);
  EXPECT_EQ(choice.mode, c.mode);
  EXPECT_EQ(choice.repaint, c.repaint);
  EXPECT_EQ(choice.cursor_shapes, c.shapes);
  EXPECT_EQ(choice.memory.true_colour, c.after.true_colour);
  EXPECT_EQ(choice.memory.programmed, c.after.programmed);
  if (!c.palette_has) {
    EXPECT_EQ(choice.palette, "");
  } else {
    EXPECT_NE(choice.palette.find(c.palette_has), std::string::npos) << choice.palette;
    // The terminal shows new colours only on further output, and the pen must
    // know its rendition was reset.
    ASSERT_GE(choice.palette.size(), 3u);
    EXPECT_EQ(choice.palette.substr(choice.palette.size() - 3), "\x1b[m");
  }
  if (choice.mode == ColourMode::kTrueColour) {
    EXPECT_EQ(choice.colours[1], kRed) << "painted in the DAC's colours";
  }
}

INSTANTIATE_TEST_SUITE_P(
    Frames, ColourPolicy,
    ::testing::Values(PolicyCase{"MonochromeIgnoresTheDac",
                                 kMono,
                                 PaletteMethod::kNone,
                                 true,
                                 false,
                                 {},
                                 ColourMode::kMonochrome,
                                 nullptr,
                                 false,
                                 {}},
                      PolicyCase{"PowerOnColoursNeedNoPalette",
                                 kXterm,
                                 PaletteMethod::kOsc4,
                                 false,
                                 false,
                                 {},
                                 ColourMode::kPc16,
                                 nullptr,
                                 false,
                                 {}},
                      PolicyCase{"AChangedDacIsProgrammedByOsc4",
                                 kXterm,
                                 PaletteMethod::kOsc4,
                                 true,
                                 false,
                                 {},
                                 ColourMode::kPc16,
                                 ";4;rgb:ff/00/00",
                                 false,
                                 {kFadedPalette}},
                      PolicyCase{"TheSamePaletteIsNotSentAgain",
                                 kXterm,
                                 PaletteMethod::kOsc4,
                                 true,
                                 false,
                                 {kFadedPalette},
                                 ColourMode::kPc16,
                                 nullptr,
                                 false,
                                 {kFadedPalette}},
                      PolicyCase{"AProgrammedPaletteFollowsTheDacBack",
                                 kXterm,
                                 PaletteMethod::kOsc4,
                                 false,
                                 false,
                                 {kFadedPalette},
                                 ColourMode::kPc16,
                                 ";4;rgb:00/00/aa",
                                 false,
                                 {kDefaultPalette}},
                      PolicyCase{"TheLastFrameKeepsAProgrammedPalette",
                                 kXterm,
                                 PaletteMethod::kOsc4,
                                 true,
                                 true,
                                 {kFadedPalette},
                                 ColourMode::kPc16,
                                 nullptr,
                                 false,
                                 {kFadedPalette}},
                      PolicyCase{"TheLinuxConsoleGetsItsOwnSequences",
                                 kLinux,
                                 PaletteMethod::kLinuxConsole,
                                 true,
                                 false,
                                 {},
                                 ColourMode::kPc16,
                                 "\x1b]P4ff0000",
                                 false,
                                 {kFadedPalette},
                                 false},
                      PolicyCase{"TheLinuxConsoleKeepsItsCursor",
                                 kLinux,
                                 PaletteMethod::kLinuxConsole,
                                 false,
                                 false,
                                 {},
                                 ColourMode::kPc16,
                                 nullptr,
                                 false,
                                 {},
                                 false},
                      PolicyCase{"WithoutAPaletteAChangedDacIsPaintedIn24Bits",
                                 kXterm,
                                 PaletteMethod::kNone,
                                 true,
                                 false,
                                 {},
                                 ColourMode::kTrueColour,
                                 nullptr,
                                 false,
                                 {kNoPalette, true}},
                      PolicyCase{"24BitsStayWhileTheDacIsChanged",
                                 kXterm,
                                 PaletteMethod::kNone,
                                 true,
                                 false,
                                 {kNoPalette, true},
                                 ColourMode::kTrueColour,
                                 nullptr,
                                 false,
                                 {kNoPalette, true}},
                      PolicyCase{"BackAtPowerOnColours24BitsGiveWayAndAllIsRepainted",
                                 kXterm,
                                 PaletteMethod::kNone,
                                 false,
                                 false,
                                 {kNoPalette, true},
                                 ColourMode::kPc16,
                                 nullptr,
                                 true,
                                 {}},
                      PolicyCase{"TheLastFrameWithout24BitsShowsThePowerOnColours",
                                 kXterm,
                                 PaletteMethod::kNone,
                                 true,
                                 true,
                                 {kNoPalette, true},
                                 ColourMode::kPc16,
                                 nullptr,
                                 true,
                                 {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ColourPolicy, TheLastFrameCarriesTheColoursOfAResetPalette) {
  ColourInput input{kXterm, PaletteMethod::kNone, Faded(), true};
  EXPECT_EQ(ChooseColours(input, {}).colours, DefaultTextColours());
  input.palette = PaletteMethod::kOsc4;
  EXPECT_EQ(ChooseColours(input, {kFadedPalette}).colours, Faded())
      << "a programmed palette is reset after the last frame, not before";
}

struct TraitsCase {
  const char* name;
  uint8_t video_mode;
  const char* term;
  bool monochrome;
  bool linux_console;
  std::optional<PaletteMethod> without_probe;
};

void PrintTo(const TraitsCase& t, std::ostream* os) {
  *os << t.name;
}

class TerminalTraitsFromEnvironment : public ::testing::TestWithParam<TraitsCase> {};

TEST_P(TerminalTraitsFromEnvironment, TellWhetherToAsk) {
  const TraitsCase& c = GetParam();
  TerminalTraits traits = TraitsOf(c.video_mode, c.term);
  EXPECT_EQ(traits.monochrome, c.monochrome);
  EXPECT_EQ(traits.linux_console, c.linux_console);
  EXPECT_EQ(PaletteWithoutProbe(traits), c.without_probe);
}

INSTANTIATE_TEST_SUITE_P(
    Environments, TerminalTraitsFromEnvironment,
    ::testing::Values(
        TraitsCase{"XtermIsAsked", 3, "xterm", false, false, std::nullopt},
        TraitsCase{"NoTermIsAsked", 3, nullptr, false, false, std::nullopt},
        TraitsCase{"LinuxConsoleIsNotAsked", 3, "linux", false, true, PaletteMethod::kLinuxConsole},
        TraitsCase{"OnlyTheExactNameIsTheLinuxConsole", 3, "linux-m", false, false, std::nullopt},
        TraitsCase{"MonochromeHasNoPalette", 7, "xterm", true, false, PaletteMethod::kNone},
        TraitsCase{"MonochromeLinuxConsoleHasNoPaletteEither", 7, "linux", true, true,
                   PaletteMethod::kNone}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace platform
