#include "support/key_case_file.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/screen/control_sequence.h"

namespace platform_test {
namespace {

using Kind = KeyStep::Kind;

TEST(KeyCaseFile, ReadsEveryNotation) {
  std::vector<KeyCase> cases = ParseKeyCases(
      "# a comment\n"
      "\n"
      "case First_1\n"
      "push \"\\e\\a\\r\\n\\t\\0\\\\\\\"'\\x41\\xfF\"\n"
      "push \"ab\"*3 \"c\"\n"
      "  keys 0x1B 'a' '\\e' \"bc\"*2 27*3 0\n"
      "keys\n"
      "case Second\n"
      "wait escape-1\n"
      "wait 250\n"
      "pending none\n"
      "pending escape+2\n",
      "t.cases");
  ASSERT_EQ(cases.size(), 2u);
  const KeyCase& first = cases[0];
  EXPECT_EQ(first.error, "");
  EXPECT_EQ(first.name, "First_1");
  EXPECT_EQ(first.line, 3);
  ASSERT_EQ(first.steps.size(), 4u);
  EXPECT_EQ(first.steps[0].kind, Kind::kPush);
  EXPECT_EQ(first.steps[0].bytes, std::string("\x1b\a\r\n\t\0\\\"'A\xff", 11));
  EXPECT_EQ(first.steps[1].bytes, "abababc");
  EXPECT_EQ(first.steps[2].kind, Kind::kKeys);
  EXPECT_EQ(first.steps[2].line, 6);
  EXPECT_EQ(first.steps[2].codes,
            (std::vector<int>{27, 'a', 27, 'b', 'c', 'b', 'c', 27, 27, 27, 0}));
  EXPECT_EQ(first.steps[3].kind, Kind::kKeys);
  EXPECT_TRUE(first.steps[3].codes.empty());
  const KeyCase& second = cases[1];
  ASSERT_EQ(second.steps.size(), 4u);
  EXPECT_EQ(second.steps[0].kind, Kind::kWait);
  EXPECT_EQ(second.steps[0].ms, platform::kEscapeWaitMs - 1);
  EXPECT_EQ(second.steps[1].ms, 250);
  EXPECT_EQ(second.steps[2].kind, Kind::kPending);
  EXPECT_EQ(second.steps[2].ms, -1);
  EXPECT_EQ(second.steps[3].ms, platform::kEscapeWaitMs + 2);
}

// A mistake in a case file is one failing case that says where and what, never
// a case quietly read as something else.
struct Mistake {
  const char* name;
  const char* text;
  const char* where;
  const char* why;
};

void PrintTo(const Mistake& mistake, std::ostream* os) {
  *os << mistake.name;
}

class KeyCaseFileMistakes : public ::testing::TestWithParam<Mistake> {};

TEST_P(KeyCaseFileMistakes, AreOneFailingCaseNamingTheLine) {
  std::vector<KeyCase> cases = ParseKeyCases(GetParam().text, "t.cases");
  ASSERT_EQ(cases.size(), 1u);
  EXPECT_EQ(cases[0].name, "CaseFile");
  EXPECT_TRUE(cases[0].steps.empty());
  EXPECT_EQ(cases[0].error.rfind(std::string("t.cases:") + GetParam().where + ": ", 0), 0u)
      << cases[0].error;
  EXPECT_NE(cases[0].error.find(GetParam().why), std::string::npos) << cases[0].error;
}

INSTANTIATE_TEST_SUITE_P(
    Texts, KeyCaseFileMistakes,
    ::testing::Values(Mistake{"Empty", "# nothing\n", "1", "no case"},
                      Mistake{"StepBeforeACase", "push \"x\"\n", "1", "before the first case"},
                      Mistake{"MisspeltStep", "case A\npusj \"x\"\n", "2", "unknown step 'pusj'"},
                      Mistake{"NameWithASpace", "case A B\n", "1", "named by"},
                      Mistake{"TwoOfOneName", "case A\ncase B\ncase A\n", "3", "two cases"},
                      Mistake{"UnclosedQuote", "case A\npush \"x\n", "2", "closing quote"},
                      Mistake{"UnclosedCharacter", "case A\nkeys 'x\n", "2", "closing quote"},
                      Mistake{"UnknownEscape", "case A\npush \"\\q\"\n", "2", "unknown escape"},
                      Mistake{"ShortHex", "case A\npush \"\\x4\"\n", "2", "two hex digits"},
                      Mistake{"BareBytes", "case A\npush abc\n", "2", "double quotes"},
                      Mistake{"EmptyPush", "case A\npush \"\"\n", "2", "wants bytes"},
                      Mistake{"ZeroRepeat", "case A\npush \"x\"*0\n", "2", "count"},
                      Mistake{"HugeRepeat", "case A\nkeys 1*99999999999\n", "2", "count"},
                      Mistake{"LetterInANumber", "case A\nkeys 1 07x\n", "2", "not a number"},
                      Mistake{"NegativeCode", "case A\nkeys -1\n", "2", "not a number"},
                      Mistake{"TimeRunsBack", "case A\nwait escape-60\n", "2", "run back"},
                      Mistake{"BadTime", "case A\npending soon\n", "2", "not a number"},
                      Mistake{"TrailingWords", "case A\nwait 5 10\n", "2", "more than"}),
    [](const auto& info) { return std::string(info.param.name); });

// Hands on every byte at once; says it holds bytes when told to.
class EchoSubject : public KeySubject {
 public:
  explicit EchoSubject(int pending) : pending_(pending) {}
  void Push(std::string_view bytes, int64_t) override { out_.append(bytes); }
  std::vector<int> Take(int64_t) override {
    std::vector<int> codes(out_.begin(), out_.end());
    out_.clear();
    return codes;
  }
  int PendingTimeout(int64_t) override { return pending_; }

 private:
  int pending_;
  std::string out_;
};

TEST(KeyCasePlayer, ACaseThatHoldsPlaysClean) {
  std::vector<KeyCase> cases =
      ParseKeyCases("case A\npush \"ab\"\nwait 10\nkeys \"ab\"\npending none\n", "t.cases");
  ASSERT_EQ(cases.size(), 1u);
  EchoSubject subject(-1);
  PlayKeyCase(cases[0], subject);
}

struct Slip {
  const char* name;
  const char* text;
  int pending;  // what the subject says it holds
  const char* says;
};

void PrintTo(const Slip& slip, std::ostream* os) {
  *os << slip.name;
}

class KeyCasePlayer : public ::testing::TestWithParam<Slip> {};

TEST_P(KeyCasePlayer, ReportsWhatDoesNotHold) {
  std::vector<KeyCase> cases = ParseKeyCases(GetParam().text, "t.cases");
  ASSERT_EQ(cases.size(), 1u);
  EchoSubject subject(GetParam().pending);
  EXPECT_NONFATAL_FAILURE(PlayKeyCase(cases[0], subject), GetParam().says);
}

INSTANTIATE_TEST_SUITE_P(
    Slips, KeyCasePlayer,
    ::testing::Values(
        Slip{"OtherKeys", "case A\npush \"ab\"\nkeys 'a' 'c'\n", -1,
             "keys {97 98}, expected {97 99}"},
        Slip{"KeysNotYetReady", "case A\nkeys 'a'\n", -1, "keys {}, expected {97}"},
        Slip{"OtherWait", "case A\nwait 3\npending 5\n", -1, "at 1003 ms: pending -1, expected 5"},
        Slip{"KeyNoStepTook", "case A\npush \"a\"*5\n", -1, "keys no step took, {97*5}"},
        Slip{"HeldForGood", "case A\n", 7, "bytes held for good"},
        Slip{"CaseFileMistake", "case A\nwait\n", -1, "t.cases:2: a number is missing"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(KeyCaseFile, MissingFileIsAFailingCase) {
  std::vector<KeyCase> cases = ReadKeyCases("/nonexistent/key.cases");
  ASSERT_EQ(cases.size(), 1u);
  EXPECT_EQ(cases[0].name, "CaseFile");
  EXPECT_NE(cases[0].error.find("/nonexistent/key.cases"), std::string::npos);
}

}  // namespace
}  // namespace platform_test
