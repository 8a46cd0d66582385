#include "platform/terminal/key_decoder.h"

#include <gtest/gtest.h>

#include <vector>

#include "support/key_case_file.h"

namespace platform {
namespace {

std::vector<int> Drain(KeyDecoder& d, int64_t now) {
  std::vector<int> codes;
  for (int c = d.NextCode(now); c >= 0; c = d.NextCode(now)) codes.push_back(c);
  return codes;
}

class DecoderSubject : public platform_test::KeySubject {
 public:
  void Push(std::string_view bytes, int64_t nowMs) override { decoder_.Push(bytes, nowMs); }
  std::vector<int> Take(int64_t nowMs) override { return Drain(decoder_, nowMs); }
  int PendingTimeout(int64_t nowMs) override { return decoder_.PendingTimeout(nowMs).value; }

 private:
  KeyDecoder decoder_;
};

class KeyDecoderCases : public ::testing::TestWithParam<platform_test::KeyCase> {};

TEST_P(KeyDecoderCases, Hold) {
  DecoderSubject subject;
  platform_test::PlayKeyCase(GetParam(), subject);
}

INSTANTIATE_TEST_SUITE_P(File, KeyDecoderCases,
                         ::testing::ValuesIn(platform_test::ReadKeyCases(
                             SOURCE_DIR "/tests/platform/terminal/key_decoder.cases")),
                         [](const auto& info) { return platform_test::KeyCaseName(info.param); });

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

TEST(KeyDecoder, HasCodeGivesOutAHeldEscapeOnceItsTimeIsUp) {
  KeyDecoder d;
  d.Push("\x1b", 1000);
  EXPECT_FALSE(d.HasCode(1000 + kEscapeWaitMs - 1));
  EXPECT_TRUE(d.HasCode(1000 + kEscapeWaitMs));
  EXPECT_EQ(d.Queued(), 1u);
}

}  // namespace
}  // namespace platform
