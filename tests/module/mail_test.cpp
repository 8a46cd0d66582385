// Mail messages: the exact bytes, created then appended, found under any case.
#include "module/mail.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <csignal>

#include "module/module_state.h"
#include "module_fixture.h"

using namespace module;

namespace module_test {
namespace {

const std::string kRule =
    "`0-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-`2";

TEST(MailMessage, FourLinesWithTheHostsColourCodes) {
  EXPECT_EQ(kRule.size(), 79u);
  EXPECT_EQ(std::count(kRule.begin(), kRule.end(), '-'), 38);
  EXPECT_EQ(std::count(kRule.begin(), kRule.end(), '='), 37);
  EXPECT_EQ(MailMessage("Dragon", "Your `%Axe`2 was swapped!"),
            "`0Dragon`2 Sent The Vandrel against you!\r\n" + kRule +
                "\r\n`2Your `%Axe`2 was swapped!\r\n\r\n");
}

TEST(MailMessage, LinesAreCutAt255) {
  std::string message = MailMessage(std::string(300, 'h'), "x");
  EXPECT_EQ(message.find("\r\n"), 255u);
}

TEST(NumberText, PlainDecimal) {
  EXPECT_EQ(NumberText(0), "0");
  EXPECT_EQ(NumberText(9000000), "9000000");
  EXPECT_EQ(NumberText(-42), "-42");
  EXPECT_EQ(NumberText(INT32_MIN), "-2147483648");
  EXPECT_EQ(MailFileName(12), "Mail12.Dat");
  EXPECT_EQ(MailFileName(280), "Mail280.Dat");
}

class SendMailTest : public GameDirTest {
 protected:
  void SetUp() override {
    GameDirTest::SetUp();
    TheModule().PlayerHandle = "Dragon";
  }
};

TEST_F(SendMailTest, CreatesThenAppends) {
  TheModule().TargetIndex = 3;
  SendMail("first");
  EXPECT_EQ(ReadFile("Mail3.Dat"), MailMessage("Dragon", "first"));
  SendMail("second");
  EXPECT_EQ(ReadFile("Mail3.Dat"),
            MailMessage("Dragon", "first") + MailMessage("Dragon", "second"));
}

TEST_F(SendMailTest, AppendsToAnExistingFileOfAnotherCase) {
  WriteFile("MAIL3.DAT", "old\r\n");
  TheModule().TargetIndex = 3;
  SendMail("new");
  EXPECT_EQ(ReadFile("MAIL3.DAT"), "old\r\n" + MailMessage("Dragon", "new"));
  EXPECT_FALSE(FileExists("Mail3.Dat"));
}

TEST_F(SendMailTest, TwoNodesWritingAtOnceNeverInterleave) {
  TheModule().TargetIndex = 7;
  const std::string texts[2] = {std::string(200, 'a'), std::string(200, 'b')};
  pid_t children[2];
  for (int c = 0; c < 2; ++c) {
    children[c] = fork();
    if (children[c] == 0) {
      TheModule().PlayerHandle = c == 0 ? "NodeOne" : "NodeTwo";
      for (int i = 0; i < 300; ++i) SendMail(texts[c]);
      _exit(0);
    }
  }
  for (pid_t child : children) {
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  const std::string one = MailMessage("NodeOne", texts[0]);
  const std::string two = MailMessage("NodeTwo", texts[1]);
  const std::string file = ReadFile("Mail7.Dat");
  int counts[2] = {0, 0};
  for (size_t at = 0; at < file.size();) {
    if (file.compare(at, one.size(), one) == 0) {
      ++counts[0];
      at += one.size();
    } else if (file.compare(at, two.size(), two) == 0) {
      ++counts[1];
      at += two.size();
    } else {
      FAIL() << "a message cut at byte " << at;
    }
  }
  EXPECT_EQ(counts[0], 300);
  EXPECT_EQ(counts[1], 300);
}

TEST_F(SendMailTest, UnwritableMailFileIsAFatalError) {
  ASSERT_EQ(mkdir("Mail5.Dat", 0755), 0);  // refused even to root
  TheModule().TargetIndex = 5;
  EXPECT_EXIT(SendMail("x"), ::testing::ExitedWithCode(5), "");
}

// A disk that fills up during the message: the file is cut back to what it
// held, whatever part of the message went in.
void SendOnFullDisk(size_t fileLimit) {
  signal(SIGXFSZ, SIG_IGN);  // a write past the limit fails with EFBIG instead
  rlimit limit{};
  limit.rlim_cur = fileLimit;
  limit.rlim_max = RLIM_INFINITY;
  setrlimit(RLIMIT_FSIZE, &limit);
  SendMail("a message the disk has no room for");
}

class MailOnFullDisk : public SendMailTest, public ::testing::WithParamInterface<int> {};

TEST_P(MailOnFullDisk, LeavesTheFileAsItWas) {
  const std::string old = MailMessage("Elder", "before");
  WriteFile("Mail4.Dat", old);
  TheModule().TargetIndex = 4;
  int room = GetParam();
  EXPECT_EXIT(SendOnFullDisk(old.size() + room), ::testing::ExitedWithCode(101), "");
  EXPECT_EQ(ReadFile("Mail4.Dat"), old);
}

// Bytes the disk takes of the message before it is full.
INSTANTIATE_TEST_SUITE_P(RoomLeft, MailOnFullDisk, ::testing::Values(0, 1, 96, 140),
                         [](const auto& info) { return "Bytes" + std::to_string(info.param); });

}  // namespace
}  // namespace module_test
