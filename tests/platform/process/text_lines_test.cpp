// Lines of text: where one ends, how long it may be, which line end a file uses.
#include "platform/process/text_lines.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

TEST(SplitLines, EndsLinesAtLfOrCrLf) {
  struct Case {
    const char* what;
    std::string text;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {"empty text", "", {}},
      {"CR LF", "a\r\nb\r\n", {"a", "b"}},
      {"bare LF", "a\nb\n", {"a", "b"}},
      {"mixed", "a\nb\r\nc", {"a", "b", "c"}},
      {"empty lines kept", "\n\r\n\n", {"", "", ""}},
      {"a CR inside a line stays", "a\rb\n", {"a\rb"}},
      {"a CR without an LF at the end stays", "a\nb\r", {"a", "b\r"}},
      {"a long line whole", std::string(300, 'x') + "\n", {std::string(300, 'x')}},
  };
  for (const Case& c : cases) {
    std::vector<std::string_view> lines = SplitLines(c.text);
    EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.end()), c.lines) << c.what;
  }
}

TEST(SplitTextLines, CutsAndFillsToTheCount) {
  struct Case {
    const char* what;
    std::string text;
    std::vector<std::string> lines;
  };
  const std::string longLine(300, 'x');
  const Case cases[] = {
      {"CR LF", "a\r\nb\r\n", {"a", "b", "", ""}},
      {"bare LF", "a\nb\n", {"a", "b", "", ""}},
      {"no end on the last line", "a\r\nb", {"a", "b", "", ""}},
      {"empty lines kept", "\r\n\r\nc\r\n", {"", "", "c", ""}},
      {"a CR inside a line stays", "a\rb\r\n", {"a\rb", "", "", ""}},
      {"more lines than wanted", "1\r\n2\r\n3\r\n4\r\n5\r\n", {"1", "2", "3", "4"}},
      {"cut to 255", longLine + "\r\nnext\r\n", {std::string(255, 'x'), "next", "", ""}},
  };
  for (const Case& c : cases) EXPECT_EQ(SplitTextLines(c.text, 4), c.lines) << c.what;
}

TEST(LineEndOf, FollowsTheFirstLineEnd) {
  struct Case {
    const char* text;
    const char* end;
  };
  const Case cases[] = {
      {"a\r\nb\n", "\r\n"}, {"a\nb\r\n", "\n"}, {"\n", "\n"},
      {"\r\n", "\r\n"},     {"no end", "\r\n"}, {"", "\r\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(LineEndOf(c.text), c.end) << c.text;
}

TEST(JoinTextLines, EndsEveryLine) {
  EXPECT_EQ(JoinTextLines({"a", "", "b"}), "a\r\n\r\nb\r\n");
  EXPECT_EQ(JoinTextLines({"a", "b"}, "\n"), "a\nb\n");
  EXPECT_EQ(JoinTextLines({}), "");
}

}  // namespace
}  // namespace platform
