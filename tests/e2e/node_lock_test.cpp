// The node lock across real processes: a node killed with SIGKILL leaves a lock
// the next node takes over (and says so), locks not ours are respected, and many
// nodes finding the same stale lock at once still let exactly one in.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "e2e/harness.h"
#include "e2e/module_game.h"

namespace e2e {
namespace {

const char kOccupied[] = "(Someone in another node is using this IGM !)";
// What a node inside writes into Inuse.Flg; its process is long gone.
const char kStaleLock[] = "vandrel node lock\nprogram vandrel\npid 999999\nhost oldbox\nnode 9\n";

struct Game {
  Game() {
    WriteFile(dir.File("Player.Dat"), EncodePlayers(SampleGame()));
    for (const char* node : {"1", "2"})
      WriteFile(dir.File(std::string("Info.") + node), DropFile(0, 30, "Dragon"));
  }
  SessionOptions Node(const std::string& node) const {
    return {.args = {node}, .env = {{"VANDREL_LOG", dir.File("log")}}};
  }
  TempDir dir;
};

TEST(NodeLock, ANodeKilledWithSigkillLeavesALockTheNextNodeTakesOver) {
  Game game;
  GameSession first(game.dir, game.Node("1"));
  ASSERT_TRUE(first.See(kForest));
  std::string held = ReadFile(game.dir.File("Inuse.Flg"));
  EXPECT_NE(held.find("\npid " + std::to_string(first.Vandrel().Pid()) + "\n"), std::string::npos)
      << held;
  first.Vandrel().Signal(SIGKILL);
  EXPECT_EQ(first.End(), 128 + SIGKILL);
  ASSERT_TRUE(FileExists(game.dir.File("Inuse.Flg")));

  GameSession second(game.dir, game.Node("2"));
  ASSERT_TRUE(second.See(kForest)) << second.Screen().Text();
  std::string log = ReadFile(game.dir.File("log"));
  EXPECT_NE(log.find("node 2 player Dragon: stale lock taken over (Inuse.Flg left by vandrel pid " +
                     std::to_string(first.Vandrel().Pid())),
            std::string::npos)
      << log;
  EXPECT_NE(second.Screen().Raw().find("stale lock taken over"), std::string::npos);
  held = ReadFile(game.dir.File("Inuse.Flg"));
  EXPECT_NE(held.find("\npid " + std::to_string(second.Vandrel().Pid()) + "\n"), std::string::npos)
      << held;
  second.Type("l");
  EXPECT_EQ(second.End(), 0);
  EXPECT_FALSE(FileExists(game.dir.File("Inuse.Flg")));
}

TEST(NodeLock, ALockNotOursStillKeepsTheNodeOut) {
  for (const std::string text : {"", "BUSY\r\n"}) {
    SCOPED_TRACE(text);
    Game game;
    WriteFile(game.dir.File("Inuse.Flg"), text);
    GameSession session(game.dir, game.Node("1"));
    ASSERT_TRUE(session.See(kOccupied));
    session.Type(" ");
    EXPECT_EQ(session.End(), 0);
    EXPECT_EQ(ReadFile(game.dir.File("Inuse.Flg")), text);
    EXPECT_EQ(ReadFile(game.dir.File("log")).find("taken over"), std::string::npos);
  }
}

TEST(NodeLock, NodesFindingTheSameStaleLockAtOnceLetExactlyOneIn) {
  constexpr int kNodes = 20;
  TempDir dir;
  WriteFile(dir.File("Player.Dat"), EncodePlayers(SampleGame()));
  WriteFile(dir.File("Inuse.Flg"), kStaleLock);
  std::vector<std::unique_ptr<Program>> nodes;
  for (int i = 0; i < kNodes; ++i) {
    std::string node = std::to_string(i + 1);
    WriteFile(dir.File("Info." + node), DropFile(0, 30, "Dragon"));
    // Each node waits at the gate; the file "go" lets all go at once.
    nodes.push_back(std::make_unique<Program>(ProgramOptions{
        .path = "/bin/sh",
        .args = {"-c", "while [ ! -e go ]; do sleep 0.01; done; exec \"$0\" " + node, VANDREL_BIN},
        .cwd = dir.Path(),
        .env = {{"NO_COLOR", ""}, {"VANDREL_LOG", dir.File("log")}}}));
  }
  for (auto& node : nodes) node->Pump(10);
  WriteFile(dir.File("go"), "");
  int inside = -1;
  for (int i = 0; i < kNodes; ++i) {
    Program& p = *nodes[i];
    ASSERT_TRUE(p.WaitUntil(
        [&] { return p.Operator().Contains(kForest) || p.Operator().Contains(kOccupied); }, 20000))
        << p.Operator().Text();
    if (!p.Operator().Contains(kForest)) continue;
    EXPECT_EQ(inside, -1) << "nodes " << inside << " and " << i << " both inside";
    inside = i;
  }
  ASSERT_NE(inside, -1);
  std::string log = ReadFile(dir.File("log"));
  size_t first = log.find("stale lock taken over");
  EXPECT_NE(first, std::string::npos) << log;
  EXPECT_EQ(log.find("stale lock taken over", first + 1), std::string::npos) << log;
  for (int i = 0; i < kNodes; ++i) nodes[i]->SendOperator(i == inside ? "l" : "q");
  for (int i = 0; i < kNodes; ++i) EXPECT_EQ(nodes[i]->WaitExit(10000), 0);
  EXPECT_FALSE(FileExists(dir.File("Inuse.Flg")));
}

}  // namespace
}  // namespace e2e
