// The door on each kind of line: what the caller and the operator see, and how a
// hang-up ends the door (code 0, through the carrier-lost path).
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>

#include "e2e/harness.h"

namespace e2e {
namespace {

constexpr int kWaitMs = 10000;
const char kForest[] = "Saboteur For Hire";
const char kLostCarrier[] = "* Lost Carrier!";

// A demo game with the drop file of a call on port 1 at the given speed.
void MakeGame(const TempDir& dir, int speed) {
  std::string command = std::string(TOOLS_DIR) + "/make_demo_game " + dir.Path() + " >/dev/null";
  ASSERT_EQ(std::system(command.c_str()), 0);
  WriteFile(dir.File("Info.1"), "0\r\n\r\n\r\n\r\n30\r\nGandalf\r\nJohn\r\nSmith\r\n1\r\n" +
                                    std::to_string(speed) + "\r\n");
}

ProgramOptions Vandrel(const TempDir& dir, const std::string& line) {
  return ProgramOptions{.path = VANDREL_BIN,
                        .args = {"1"},
                        .cwd = dir.Path(),
                        .env = {{"VANDREL_COM1", line}, {"NO_COLOR", ""}}};
}

TEST(DoorLine, CallerOnATtySeesTheDoorTheOperatorSeesTheBarToo) {
  TempDir dir;
  MakeGame(dir, 2400);
  Pty caller = OpenPty();
  std::string slave = caller.slave_name;
  Program door(Vandrel(dir, slave));
  door.AttachCaller(caller);
  ASSERT_TRUE(door.WaitForText(door.Caller(), kForest, kWaitMs)) << door.Caller().Text();
  ASSERT_TRUE(door.WaitForText(door.Operator(), kForest, kWaitMs)) << door.Operator().Text();
  door.Pump(200);

  std::string bar = door.Operator().RowText(25);
  EXPECT_NE(bar.find("Gandalf  John Smith"), std::string::npos) << bar;
  EXPECT_NE(bar.find("2400 Ansi  KP:"), std::string::npos) << bar;
  EXPECT_FALSE(door.Caller().Contains("KP:"));  // the bar is the operator's alone
  EXPECT_FALSE(door.Caller().Contains("Driver:"));
  // The caller's screen is cleared and the cursor homed, as ECMA-48 terminals need.
  EXPECT_NE(door.Caller().Raw().find("\x1b[2J\x1b[H"), std::string::npos);

  door.SendCaller("L");
  EXPECT_EQ(door.WaitExit(kWaitMs), 0);
  EXPECT_FALSE(FileExists(dir.File("Inuse.Flg")));
}

TEST(DoorLine, TtyHangupEndsThroughCarrierLost) {
  TempDir dir;
  MakeGame(dir, 9600);
  Pty caller = OpenPty();
  std::string slave = caller.slave_name;
  Program door(Vandrel(dir, slave));
  door.AttachCaller(caller);
  ASSERT_TRUE(door.WaitForText(door.Caller(), kForest, kWaitMs)) << door.Caller().Text();
  door.CloseCaller();
  EXPECT_EQ(door.WaitExit(kWaitMs), 0);
  EXPECT_TRUE(door.Operator().Contains(kLostCarrier)) << door.Operator().Text();
  EXPECT_EQ(door.Caller().Raw().find("Lost Carrier"), std::string::npos);
  EXPECT_FALSE(FileExists(dir.File("Inuse.Flg")));
  // The minutes left went back into the drop file.
  EXPECT_NE(ReadFile(dir.File("Info.1")).find("\r\n29\r\nGandalf\r\n"), std::string::npos)
      << ReadFile(dir.File("Info.1"));
}

TEST(DoorLine, StdioOnTheOperatorsTerminalGetsNoLocalScreen) {
  TempDir dir;
  MakeGame(dir, 2400);
  Program door(Vandrel(dir, "stdio"));
  ASSERT_TRUE(door.WaitForText(door.Operator(), kForest, kWaitMs)) << door.Operator().Text();
  door.Pump(300);
  // One terminal is the caller's: the local screen (bar, driver lines) stays off it.
  EXPECT_FALSE(door.Operator().Contains("KP:")) << door.Operator().Text();
  EXPECT_FALSE(door.Operator().Contains("Initializing Fossil"));
  door.CloseOperator();
  EXPECT_EQ(door.WaitExit(kWaitMs), 0);
  EXPECT_FALSE(FileExists(dir.File("Inuse.Flg")));
}

// The door with its line on one end of a socket pair, the caller's screen on the
// other, started as far as the forest (nullptr when it never got there).
std::unique_ptr<Program> DoorOnSocket(const TempDir& dir, const std::string& kind) {
  int sv[2];
  if (socketpair(AF_UNIX, SOCK_STREAM, 0, sv) != 0) return nullptr;
  ProgramOptions options = Vandrel(dir, kind + std::to_string(sv[1]));
  options.keep_fds = {sv[1]};
  auto door = std::make_unique<Program>(options);
  close(sv[1]);
  door->AttachCallerFd(sv[0]);
  if (!door->WaitForText(door->Caller(), kForest, kWaitMs)) {
    ADD_FAILURE() << door->Caller().Text();
    return nullptr;
  }
  return door;
}

TEST(DoorLine, TelnetOnASocket) {
  TempDir dir;
  MakeGame(dir, 33600);
  std::unique_ptr<Program> started = DoorOnSocket(dir, "telnet:fd:");
  ASSERT_TRUE(started);
  Program& door = *started;
  EXPECT_TRUE(door.WaitUntil(
      [&] { return door.Operator().RowText(25).find("33600") != std::string::npos; }, kWaitMs));
  // A negotiation in front of the key is the telnet layer's, not a key.
  door.SendCaller("\xff\xfb\x01L");
  EXPECT_EQ(door.WaitExit(kWaitMs), 0);
}

TEST(DoorLine, TelnetSocketClosedEndsThroughCarrierLost) {
  TempDir dir;
  MakeGame(dir, 33600);
  std::unique_ptr<Program> started = DoorOnSocket(dir, "telnet:fd:");
  ASSERT_TRUE(started);
  Program& door = *started;
  door.CloseCaller();
  EXPECT_EQ(door.WaitExit(kWaitMs), 0);
  EXPECT_TRUE(door.Operator().Contains(kLostCarrier)) << door.Operator().Text();
  EXPECT_FALSE(FileExists(dir.File("Inuse.Flg")));
}

// A BBS that writes the caller's last keys and closes its end at once: the
// keys are played before the hang-up is noticed, the last one (L) included.
TEST(DoorLine, KeysSentJustBeforeTheCloseStillCount) {
  TempDir dir;
  MakeGame(dir, 33600);
  std::unique_ptr<Program> started = DoorOnSocket(dir, "fd:");
  ASSERT_TRUE(started);
  Program& door = *started;
  size_t before = door.Caller().Raw().size();
  door.SendCaller("ehnnl");
  shutdown(door.CallerFd(), SHUT_WR);
  EXPECT_EQ(door.WaitExit(kWaitMs), 0);
  door.Pump(100);
  EXPECT_NE(door.Caller().Raw().find("Hiring Zola", before), std::string::npos);
  EXPECT_FALSE(door.Operator().Contains(kLostCarrier)) << door.Operator().Text();
  EXPECT_FALSE(FileExists(dir.File("Inuse.Flg")));
}

TEST(DoorLine, HangupOfTheOperatorOnALocalCall) {
  TempDir dir;
  MakeGame(dir, 0);
  Program door(Vandrel(dir, "stdio"));
  ASSERT_TRUE(door.WaitForText(door.Operator(), kForest, kWaitMs)) << door.Operator().Text();
  EXPECT_TRUE(door.WaitUntil(
      [&] { return door.Operator().RowText(25).find("Local") != std::string::npos; }, kWaitMs));
  door.Signal(SIGHUP);
  EXPECT_EQ(door.WaitExit(kWaitMs), 0);
  EXPECT_TRUE(door.Operator().Contains(kLostCarrier)) << door.Operator().Text();
  EXPECT_FALSE(FileExists(dir.File("Inuse.Flg")));
}

// Minutes pass in seconds: the whole process runs on a clock a hundred times as fast.
ProgramOptions Hurried(ProgramOptions options) {
  for (auto& variable : FasterClock(100)) options.env.push_back(variable);
  return options;
}

TEST(DoorLine, InactivityEndsTheCallOnBothScreens) {
  if (FasterClock(100).empty()) GTEST_SKIP() << "faketime is not installed";
  TempDir dir;
  MakeGame(dir, 2400);
  Pty caller = OpenPty();
  std::string slave = caller.slave_name;
  Program door(Hurried(Vandrel(dir, slave)));
  door.AttachCaller(caller);
  ASSERT_TRUE(door.WaitForText(door.Caller(), kForest, kWaitMs)) << door.Caller().Text();
  EXPECT_EQ(door.WaitExit(30000), 0);
  EXPECT_TRUE(door.Caller().Contains("* Keyboard inactivity timeout!")) << door.Caller().Text();
  EXPECT_TRUE(door.Operator().Contains("* Keyboard inactivity timeout!")) << door.Operator().Text();
  EXPECT_NE(door.Caller().Raw().find("\a\a"), std::string::npos);  // the warning bells
}

TEST(DoorLine, TimeLimitWarnsOnceThenEnds) {
  if (FasterClock(100).empty()) GTEST_SKIP() << "faketime is not installed";
  TempDir dir;
  MakeGame(dir, 2400);
  WriteFile(dir.File("Info.1"), "0\r\n\r\n\r\n\r\n2\r\nGandalf\r\nJohn\r\nSmith\r\n1\r\n2400\r\n");
  Pty caller = OpenPty();
  std::string slave = caller.slave_name;
  Program door(Hurried(Vandrel(dir, slave)));
  door.AttachCaller(caller);
  EXPECT_EQ(door.WaitExit(30000), 0);
  const std::string& seen = door.Caller().Raw();
  size_t warning = seen.find("* You have less then 1 minute left online!");
  ASSERT_NE(warning, std::string::npos) << door.Caller().Text();
  EXPECT_EQ(seen.find("* You have less then 1 minute left online!", warning + 1),
            std::string::npos);
  EXPECT_TRUE(door.Caller().Contains("* Daily time limit has been exceeded!"))
      << door.Caller().Text();
  EXPECT_TRUE(door.Operator().Contains("* Daily time limit has been exceeded!"));
  EXPECT_FALSE(FileExists(dir.File("Inuse.Flg")));
}

}  // namespace
}  // namespace e2e
