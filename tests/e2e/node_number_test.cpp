// vandrel runs nodes 1 to 999 on their own drop files, and refuses a missing or
// malformed node number before it touches any file.
#include <gtest/gtest.h>

#include "e2e/harness.h"
#include "e2e/module_game.h"

namespace e2e {
namespace {

struct NodeCase {
  std::string name;
  std::vector<std::string> args;
  std::string message;
};

void PrintTo(const NodeCase& n, std::ostream* os) {
  *os << n.name;
}

class NodeNumberTest : public ::testing::TestWithParam<NodeCase> {};

TEST_P(NodeNumberTest, RefusesWithMessageAndCodeOneTouchingNoFile) {
  TempDir dir;
  // A complete game directory, so that a wrong start would have something to change.
  WriteFile(dir.File("Info.1"), "0\r\n\r\n\r\n\r\n30\r\nBob\r\nBob\r\nSmith\r\n1\r\n0\r\n");
  WriteFile(dir.File("Player.Dat"), std::string(236, '\0'));
  Program program({.path = VANDREL_BIN, .args = GetParam().args, .cwd = dir.Path()});
  EXPECT_EQ(program.WaitExit(10000), 1);
  EXPECT_TRUE(program.Operator().Contains(GetParam().message)) << program.Operator().Text();
  EXPECT_EQ(ReadFile(dir.File("Info.1")),
            "0\r\n\r\n\r\n\r\n30\r\nBob\r\nBob\r\nSmith\r\n1\r\n0\r\n");
  EXPECT_FALSE(FileExists(dir.File("Inuse.Flg")));
  EXPECT_EQ(ReadFile(dir.File("Player.Dat")), std::string(236, '\0'));
}

INSTANTIATE_TEST_SUITE_P(
    Arguments, NodeNumberTest,
    ::testing::Values(NodeCase{"none", {}, "Did not specify node number!"},
                      NodeCase{"empty", {""}, "Did not specify node number!"},
                      NodeCase{"zero", {"0"}, "Did not specify node number properly!"},
                      NodeCase{"leadingZero", {"01"}, "Did not specify node number properly!"},
                      NodeCase{"letter", {"1a"}, "Did not specify node number properly!"},
                      NodeCase{"negative", {"-1"}, "Did not specify node number properly!"}),
    [](const ::testing::TestParamInfo<NodeCase>& info) { return info.param.name; });

// Nodes whose numbers hold a 0, and a longer argument cut to three digits: each
// reads and rewrites its own drop file and leaves node 1's alone.
TEST(NodeNumberRuns, EachNodeUsesItsOwnDropFile) {
  const std::pair<std::string, std::string> cases[] = {
      {"10", "Info.10"}, {"20", "Info.20"}, {"100", "Info.100"}, {"1000", "Info.100"}};
  for (const auto& [argument, dropName] : cases) {
    SCOPED_TRACE(argument);
    TempDir dir;
    WriteFile(dir.File("Player.Dat"), EncodePlayers(SampleGame()));
    WriteFile(dir.File("Info.1"), DropFile(0, 5, "Dragon"));
    WriteFile(dir.File(dropName), DropFile(0, 30, "Dragon"));
    GameSession session(dir, {.args = {argument}});
    ASSERT_TRUE(session.See(kForest));
    // The time left is the node's 30 minutes, not node 1's 5.
    std::string bar = session.Screen().RowText(25);
    EXPECT_TRUE(bar.find("TL: 30:00") != std::string::npos ||
                bar.find("TL: 29:5") != std::string::npos)
        << bar;
    session.Type("l");
    EXPECT_EQ(session.End(), 0);
    std::string drop = ReadFile(dir.File(dropName));
    EXPECT_TRUE(drop.find("\r\n29\r\nDragon\r\n") != std::string::npos ||
                drop.find("\r\n30\r\nDragon\r\n") != std::string::npos)
        << drop;
    EXPECT_EQ(ReadFile(dir.File("Info.1")), DropFile(0, 5, "Dragon"));
    EXPECT_FALSE(FileExists(dir.File("Inuse.Flg")));
  }
}

TEST(NodeNumberPipes, MessageReachesStandardErrorWithoutATerminal) {
  int pipefd[2];
  ASSERT_EQ(pipe(pipefd), 0);
  Program program({.path = VANDREL_BIN,
                   .args = {"01"},
                   .operator_terminal = false,
                   .stdout_fd = pipefd[1],
                   .stderr_fd = pipefd[1]});
  close(pipefd[1]);
  EXPECT_EQ(program.WaitExit(10000), 1);
  char buf[512] = {};
  ssize_t n = read(pipefd[0], buf, sizeof buf - 1);
  close(pipefd[0]);
  ASSERT_GT(n, 0);
  EXPECT_NE(std::string(buf).find("Did not specify node number properly!"), std::string::npos);
}

}  // namespace
}  // namespace e2e
