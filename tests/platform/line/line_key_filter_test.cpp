#include "platform/line/line_key_filter.h"

#include <gtest/gtest.h>

#include <vector>

#include "support/key_case_file.h"

namespace platform {
namespace {

// The bytes handed on, one code each.
class FilterSubject : public platform_test::KeySubject {
 public:
  void Push(std::string_view bytes, int64_t nowMs) override { filter_.Push(bytes, nowMs, out_); }
  std::vector<int> Take(int64_t nowMs) override {
    filter_.Release(nowMs, out_);
    std::vector<int> codes(out_.begin(), out_.end());
    for (int& c : codes) c = static_cast<uint8_t>(c);
    out_.clear();
    return codes;
  }
  int PendingTimeout(int64_t nowMs) override { return filter_.PendingTimeout(nowMs).value; }

 private:
  LineKeyFilter filter_;
  std::string out_;
};

class LineKeyFilterCases : public ::testing::TestWithParam<platform_test::KeyCase> {};

TEST_P(LineKeyFilterCases, Hold) {
  FilterSubject subject;
  platform_test::PlayKeyCase(GetParam(), subject);
}

INSTANTIATE_TEST_SUITE_P(File, LineKeyFilterCases,
                         ::testing::ValuesIn(platform_test::ReadKeyCases(
                             SOURCE_DIR "/tests/platform/line/line_key_filter.cases")),
                         [](const auto& info) { return platform_test::KeyCaseName(info.param); });

TEST(LineKeyFilter, FlushHandsOnTheHeldEscapeAtOnce) {
  LineKeyFilter filter;
  std::string out;
  filter.Push("\x1b", 1000, out);
  filter.Flush(out);
  EXPECT_EQ(out, "\x1b");
  filter.Push("\x1b[5", 1000, out);
  filter.Flush(out);
  EXPECT_EQ(out, "\x1b") << "a cut-off sequence is no typing";
  EXPECT_EQ(filter.PendingTimeout(1000), platform::kNoTimeLimit);
}

}  // namespace
}  // namespace platform
