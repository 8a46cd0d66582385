// Mail messages: the exact bytes, created then appended, found under any case.
#include "module/mail.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <climits>

#include "module/module_state.h"
#include "module_fixture.h"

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
    Module() = ModuleState{};
    Module().PlayerHandle = "Dragon";
  }
};

TEST_F(SendMailTest, CreatesThenAppends) {
  Module().TargetIndex = 3;
  SendMail("first");
  EXPECT_EQ(ReadFile("Mail3.Dat"), MailMessage("Dragon", "first"));
  SendMail("second");
  EXPECT_EQ(ReadFile("Mail3.Dat"),
            MailMessage("Dragon", "first") + MailMessage("Dragon", "second"));
}

TEST_F(SendMailTest, AppendsToAnExistingFileOfAnotherCase) {
  WriteFile("MAIL3.DAT", "old\r\n");
  Module().TargetIndex = 3;
  SendMail("new");
  EXPECT_EQ(ReadFile("MAIL3.DAT"), "old\r\n" + MailMessage("Dragon", "new"));
  EXPECT_FALSE(FileExists("Mail3.Dat"));
}

TEST_F(SendMailTest, UnwritableMailFileIsAFatalError) {
  ASSERT_EQ(mkdir("Mail5.Dat", 0755), 0);  // refused even to root
  Module().TargetIndex = 5;
  EXPECT_EXIT(SendMail("x"), ::testing::ExitedWithCode(5), "");
}

}  // namespace
}  // namespace module_test
