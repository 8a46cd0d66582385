// The sysop's tools: the demo game directory and the inspector of players and mail.
#include <gtest/gtest.h>

#include "e2e/harness.h"
#include "e2e/module_game.h"

namespace e2e {
namespace {

const std::string kDemo = std::string(TOOLS_DIR) + "/make_demo_game";
const std::string kInspect = std::string(TOOLS_DIR) + "/igm_inspect";

// Runs a tool without a terminal and returns what it printed.
std::string Output(const std::vector<std::string>& args, int* code) {
  int fds[2];
  EXPECT_EQ(pipe(fds), 0);
  Program tool({.path = args[0],
                .args = {args.begin() + 1, args.end()},
                .operatorTerminal = false,
                .stdoutFd = fds[1],
                .stderrFd = fds[1]});
  close(fds[1]);
  std::string out;
  char buf[4096];
  ssize_t n;
  while ((n = read(fds[0], buf, sizeof buf)) > 0) out.append(buf, static_cast<size_t>(n));
  close(fds[0]);
  *code = tool.WaitExit(10000);
  return out;
}

TEST(ModuleTools, DemoGameIsReadyForEveryService) {
  TempDir dir;
  int code = -1;
  Output({kDemo, dir.Path()}, &code);
  ASSERT_EQ(code, 0);
  std::string players = ReadFile(dir.File("Player.Dat"));
  ASSERT_EQ(players.size() % kRecordSize, 0u);
  EXPECT_GE(players.size() / kRecordSize, 8u);
  EXPECT_GE(Gold(players, 0), 1500000);
  std::string drop = ReadFile(dir.File("Info.1"));
  std::vector<std::string> lines;
  for (size_t at = 0, end; (end = drop.find("\r\n", at)) != std::string::npos; at = end + 2)
    lines.push_back(drop.substr(at, end - at));
  ASSERT_EQ(lines.size(), 14u);
  EXPECT_EQ(lines[0], "0");
  EXPECT_EQ(lines[4], "30");
  EXPECT_EQ(lines[9], "0");  // a local call

  std::string listing = Output({kInspect, "players", dir.File("Player.Dat")}, &code);
  EXPECT_EQ(code, 0);
  EXPECT_NE(listing.find(" Dragon "), std::string::npos) << listing;
  EXPECT_NE(listing.find("9000000"), std::string::npos) << listing;
  int withAr = 0;
  for (size_t at = listing.find('\n'); at != std::string::npos; at = listing.find('\n', at + 1)) {
    std::string name = listing.substr(at + 1, 32);
    for (char& c : name) c = static_cast<char>(tolower(c));
    if (name.find("ar") != std::string::npos) ++withAr;
  }
  EXPECT_GE(withAr, 3) << listing;
}

TEST(ModuleTools, InspectorShowsMailPlainOrInColour) {
  TempDir dir;
  const std::string mail = Mail("Dragon", "Your `%Axe`2 was swapped!");
  WriteFile(dir.File("Mail3.Dat"), mail);
  int code = -1;
  std::string plain = Output({kInspect, "mail", dir.File("Mail3.Dat")}, &code);
  EXPECT_EQ(code, 0);
  EXPECT_NE(plain.find("`0Dragon`2 Sent The Vandrel against you!"), std::string::npos) << plain;

  Program tool({.path = kInspect, .args = {"mail", dir.File("Mail3.Dat")}});
  EXPECT_EQ(tool.WaitExit(10000), 0);
  VtScreen& screen = tool.Operator();
  ASSERT_EQ(screen.RowText(1).substr(0, 6), "Dragon") << screen.Text();
  EXPECT_EQ(screen.Fg(1, 1), 10);  // `0 light green
  EXPECT_EQ(screen.Fg(8, 1), 2);   // `2 green
  size_t axe = screen.RowText(3).find("Axe");
  ASSERT_NE(axe, std::string::npos) << screen.Text();
  EXPECT_EQ(screen.Fg(static_cast<int>(axe) + 1, 3), 15);  // `% white
}

TEST(ModuleTools, InspectorRefusesACutPlayerFile) {
  TempDir dir;
  WriteFile(dir.File("Player.Dat"), EncodePlayers({{.name = "Dragon"}}) + "cut");
  int code = -1;
  std::string out = Output({kInspect, "players", dir.File("Player.Dat")}, &code);
  EXPECT_EQ(code, 1);
  EXPECT_NE(out.find("cut-off record of 3 bytes"), std::string::npos) << out;
}

}  // namespace
}  // namespace e2e
