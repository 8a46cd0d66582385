// Callers and hosts with programs nobody on the team wrote: Debian's telnet client
// through a loopback TCP listener or inetutils' telnetd as the host, picocom on a
// null-modem cable made of two linked ptys.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <utility>
#include <vector>

#include "e2e/harness.h"
#include "e2e/module_game.h"
#include "support/count.h"

namespace e2e {
namespace {

constexpr int kWaitMs = 10000;

bool Installed(const std::string& path) {
  return access(path.c_str(), X_OK) == 0;
}

// A loopback port nobody listens on right now.
int FreeLoopbackPort() {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof addr;
  int port = -1;
  if (bind(fd, reinterpret_cast<sockaddr*>(&addr), size) == 0 &&
      getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &size) == 0)
    port = ntohs(addr.sin_port);
  close(fd);
  return port;
}

// True once something listens on 127.0.0.1:port (read from the kernel's table, so
// that no connection is used up by looking).
bool Listening(int port) {
  std::ifstream table("/proc/net/tcp");
  std::string line;
  char wanted[32];
  snprintf(wanted, sizeof wanted, "0100007F:%04X", port);
  while (std::getline(table, line)) {
    std::istringstream fields(line);
    std::string slot, local, remote, state;
    fields >> slot >> local >> remote >> state;
    if (local == wanted && state == "0A") return true;
  }
  return false;
}

class TelnetClientTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!Installed("/usr/bin/telnet") || !Installed("/usr/bin/socat"))
      GTEST_SKIP() << "telnet or socat is not installed (scripts/deps installs them)";
    WriteSampleGame(dir_, 38400);
    port_ = FreeLoopbackPort();
    ASSERT_GT(port_, 0);
  }
  // The BBS's part takes one connection and runs `exec` (socat's EXEC address) on
  // it; then the caller dials in.
  void Dial(const std::string& exec, std::vector<std::pair<std::string, std::string>> env) {
    node_ = std::make_unique<Program>(
        ProgramOptions{.path = "/usr/bin/socat",
                       .args = {"TCP-LISTEN:" + std::to_string(port_) + ",bind=127.0.0.1,reuseaddr",
                                "EXEC:" + exec},
                       .cwd = dir_.Path(),
                       .env = std::move(env)});
    ASSERT_TRUE(node_->WaitUntil([&] { return Listening(port_); }, kWaitMs));
    caller_ = std::make_unique<Program>(
        ProgramOptions{.path = "/usr/bin/telnet", .args = {"127.0.0.1", std::to_string(port_)}});
  }

  bool CallerSees(const std::string& text) {
    bool seen = caller_->WaitUntil(
        [&] {
          node_->Pump(0);
          return caller_->Operator().Contains(text);
        },
        kWaitMs);
    EXPECT_TRUE(seen) << "never saw \"" << text << "\":\n" << caller_->Operator().Text();
    return seen;
  }
  // One key as the caller's terminal sends it, then what should follow.
  bool Type(const std::string& keys, const std::string& then) {
    for (char key : keys) {
      caller_->SendOperator(std::string(1, key));
      node_->Pump(20);
    }
    return CallerSees(then);
  }

  TempDir dir_;
  int port_ = -1;
  std::unique_ptr<Program> node_;
  std::unique_ptr<Program> caller_;
};

// Character mode: menu keys act without Enter, DEL erases, the client's quit is
// a hang-up the door ends in order.
TEST_F(TelnetClientTest, PurchaseWithSingleKeysBackspaceAndQuit) {
  // The door on descriptor 3 with the socket, speaking telnet itself.
  ASSERT_NO_FATAL_FAILURE(Dial(std::string(VANDREL_BIN) + " 1,fdin=3,fdout=3",
                               {{"VANDREL_COM1", "telnet:fd:3"}, {"NO_COLOR", ""}}));
  ASSERT_TRUE(CallerSees(kForest));
  ASSERT_TRUE(Type("e", kHut));
  ASSERT_TRUE(Type("h", " You have 9000000 gold pieces"));
  ASSERT_TRUE(Type("d", " Who do you want to disfigure ? "));
  ASSERT_TRUE(Type("gar\x7f\x7f\x7fmar\r", " You mean Marla ? (Y/N)"));
  ASSERT_TRUE(Type("y", " I have disfigured and reduced Marla's charm by 10% !"));
  ASSERT_TRUE(Type(" ", " You have 8900000 gold pieces"));
  ASSERT_TRUE(Type("n", kHut));
  ASSERT_TRUE(Type("n", kForest));
  // The client's escape, then its quit command.
  caller_->SendOperator("\x1d");
  ASSERT_TRUE(CallerSees("telnet>"));
  caller_->SendOperator("quit\r");
  EXPECT_EQ(caller_->WaitExit(kWaitMs), 0);
  node_->WaitExit(kWaitMs);
  EXPECT_TRUE(node_->Operator().Contains("* Lost Carrier!")) << node_->Operator().Text();
  EXPECT_FALSE(FileExists(dir_.File("Inuse.Flg")));
  std::string players = ReadFile(dir_.File("Player.Dat"));
  EXPECT_EQ(Charm(players, 3), 90);
  EXPECT_EQ(Gold(players, 0), 8900000);
  EXPECT_EQ(ReadFile(dir_.File("Mail3.Dat")),
            Mail("Dragon", "You've been disfigured! You Lost 10% of your Charm!"));
  EXPECT_NE(ReadFile(dir_.File("Info.1")).find("\r\nDragon\r\n"), std::string::npos);
}

// A host that speaks telnet itself: inetutils' telnetd runs a script instead of
// login, which starts the door in the game directory on telnetd's pty. The caller
// presses cursor keys whose last letters are menu keys (Up ends in A for armour,
// Left in D for disfigure, Home in H for hire), at every menu and inside a name.
TEST_F(TelnetClientTest, CursorKeysThroughATelnetdHostDoNothing) {
  const std::string telnetd = "/usr/sbin/telnetd";
  if (!Installed(telnetd))
    GTEST_SKIP() << "inetutils-telnetd is not installed (scripts/deps installs it)";
  const std::string script = dir_.File("door.sh");
  WriteFile(script, "#!/bin/sh\ncd '" + dir_.Path() + "' && exec '" + VANDREL_BIN + "' 1\n");
  ASSERT_EQ(chmod(script.c_str(), 0755), 0);
  ASSERT_NO_FATAL_FAILURE(Dial(telnetd + " -h -E " + script + ",nofork", {{"NO_COLOR", ""}}));
  const std::string up = "\x1b[A", left = "\x1b[D", home = "\x1b[H";
  const std::string menu = " You have 9000000 gold pieces";
  const std::string prompt = " Who do you want to disfigure ? ";
  auto press = [&](const std::string& key) {
    caller_->SendOperator(key);  // the whole sequence in one write, as a terminal sends it
    node_->Pump(20);
  };
  auto drawn = [&](const std::string& text) {
    return platform_test::Count(caller_->Operator().Raw(), text);
  };

  ASSERT_TRUE(CallerSees(kForest));
  for (const std::string& key : {up, left, home}) press(key);
  ASSERT_TRUE(Type("e", kHut));
  EXPECT_EQ(drawn(kForest), 1u) << "a key at the forest redraws it";
  for (const std::string& key : {home, left, up}) press(key);
  ASSERT_TRUE(Type("h", menu));
  EXPECT_EQ(drawn(kHut), 1u);
  for (const std::string& key : {left, up, home}) press(key);
  ASSERT_TRUE(Type("d", prompt));
  EXPECT_EQ(drawn(kMenu), 1u);
  EXPECT_EQ(drawn(" Whoose armour"), 0u);
  // The name's row shows each key's effect: nothing for a cursor key.
  ASSERT_TRUE(Type("ma", prompt + "ma"));
  press(left);
  ASSERT_TRUE(Type("r", prompt + "mar"));
  press(home);
  ASSERT_TRUE(Type("x\x7f", prompt + "mar "));  // DEL is Backspace
  ASSERT_TRUE(Type("la", prompt + "marla"));
  press(up);
  ASSERT_TRUE(Type("\r", " You mean Marla ? (Y/N)"));
  ASSERT_TRUE(Type("y", " I have disfigured and reduced Marla's charm by 10% !"));
  ASSERT_TRUE(Type(" ", " You have 8900000 gold pieces"));
  ASSERT_TRUE(Type("n", kHut));
  ASSERT_TRUE(Type("n", kForest));
  ASSERT_TRUE(Type("l", "Connection closed by foreign host."));
  EXPECT_NE(caller_->WaitExit(kWaitMs), -1);
  EXPECT_NE(node_->WaitExit(kWaitMs), -1);
  EXPECT_EQ(drawn(prompt), 1u);

  std::vector<GamePlayer> players = SampleGame();
  players[0].gold -= 100000;
  players[3].charm = 90;
  EXPECT_EQ(ReadFile(dir_.File("Player.Dat")), EncodePlayers(players));
  EXPECT_EQ(ReadFile(dir_.File("Mail3.Dat")),
            Mail("Dragon", "You've been disfigured! You Lost 10% of your Charm!"));
  EXPECT_FALSE(FileExists(dir_.File("Inuse.Flg")));
  // Every line of the drop file but the minutes left is as it came.
  std::string drop = ReadFile(dir_.File("Info.1"));
  std::string before = DropFile(0, 30, "Dragon", 38400);
  EXPECT_TRUE(drop == before || drop == DropFile(0, 29, "Dragon", 38400)) << drop;
}

// A null-modem cable: socat joins two ptys; picocom is the caller's terminal on
// one end, the door opens the other by its path.
TEST(NullModem, PicocomPlaysTheForestAndHangsUp) {
  if (!Installed("/usr/bin/picocom") || !Installed("/usr/bin/socat"))
    GTEST_SKIP() << "picocom or socat is not installed (scripts/deps installs them)";
  TempDir dir;
  WriteSampleGame(dir, 38400);
  const std::string caller_end = dir.File("ttyA");
  const std::string door_end = dir.File("ttyB");
  Program cable({.path = "/usr/bin/socat",
                 .args = {"PTY,raw,echo=0,link=" + caller_end, "PTY,raw,echo=0,link=" + door_end},
                 .operator_terminal = false});
  ASSERT_TRUE(
      cable.WaitUntil([&] { return FileExists(caller_end) && FileExists(door_end); }, kWaitMs));
  Program caller({.path = "/usr/bin/picocom", .args = {"--quiet", "-b", "38400", caller_end}});
  Program door({.path = VANDREL_BIN,
                .args = {"1"},
                .cwd = dir.Path(),
                .env = {{"VANDREL_COM1", door_end}, {"NO_COLOR", ""}}});
  auto sees = [&](const std::string& text) {
    bool seen = caller.WaitUntil(
        [&] {
          door.Pump(0);
          return caller.Operator().Contains(text);
        },
        kWaitMs);
    EXPECT_TRUE(seen) << "never saw \"" << text << "\":\n" << caller.Operator().Text();
    return seen;
  };
  ASSERT_TRUE(sees(kForest));
  caller.SendOperator("e");
  ASSERT_TRUE(sees(kHut));
  caller.SendOperator("n");
  ASSERT_TRUE(sees(kForest));
  // The cable is pulled: the door's end hangs up.
  cable.Signal(SIGTERM);
  EXPECT_EQ(door.WaitExit(kWaitMs), 0);
  EXPECT_TRUE(door.Operator().Contains("* Lost Carrier!")) << door.Operator().Text();
  EXPECT_FALSE(FileExists(dir.File("Inuse.Flg")));
  EXPECT_NE(ReadFile(dir.File("Info.1")).find("\r\n29\r\nDragon\r\n"), std::string::npos)
      << ReadFile(dir.File("Info.1"));
}

}  // namespace
}  // namespace e2e
