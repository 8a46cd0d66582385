// Callers with programs nobody on the team wrote: Debian's telnet client through a
// loopback TCP listener, picocom on a null-modem cable made of two linked ptys.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>

#include "e2e/harness.h"
#include "e2e/module_game.h"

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
    WriteSampleGame(dir, 38400);
    port = FreeLoopbackPort();
    ASSERT_GT(port, 0);
    // The BBS's part: one connection, the door on descriptor 3 with the socket.
    node = std::make_unique<Program>(
        ProgramOptions{.path = "/usr/bin/socat",
                       .args = {"TCP-LISTEN:" + std::to_string(port) + ",bind=127.0.0.1,reuseaddr",
                                std::string("EXEC:") + VANDREL_BIN + " 1,fdin=3,fdout=3"},
                       .cwd = dir.Path(),
                       .env = {{"VANDREL_COM1", "telnet:fd:3"}, {"NO_COLOR", ""}}});
    ASSERT_TRUE(node->WaitUntil([&] { return Listening(port); }, kWaitMs));
    caller = std::make_unique<Program>(
        ProgramOptions{.path = "/usr/bin/telnet", .args = {"127.0.0.1", std::to_string(port)}});
  }

  bool CallerSees(const std::string& text) {
    bool seen = caller->WaitUntil(
        [&] {
          node->Pump(0);
          return caller->Operator().Contains(text);
        },
        kWaitMs);
    EXPECT_TRUE(seen) << "never saw \"" << text << "\":\n" << caller->Operator().Text();
    return seen;
  }
  // One key as the caller's terminal sends it, then what should follow.
  bool Type(const std::string& keys, const std::string& then) {
    for (char key : keys) {
      caller->SendOperator(std::string(1, key));
      node->Pump(20);
    }
    return CallerSees(then);
  }

  TempDir dir;
  int port = -1;
  std::unique_ptr<Program> node;
  std::unique_ptr<Program> caller;
};

// Character mode: menu keys act without Enter, DEL erases, the client's quit is
// a hang-up the door ends in order.
TEST_F(TelnetClientTest, PurchaseWithSingleKeysBackspaceAndQuit) {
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
  caller->SendOperator("\x1d");
  ASSERT_TRUE(CallerSees("telnet>"));
  caller->SendOperator("quit\r");
  EXPECT_EQ(caller->WaitExit(kWaitMs), 0);
  node->WaitExit(kWaitMs);
  EXPECT_TRUE(node->Operator().Contains("* Lost Carrier!")) << node->Operator().Text();
  EXPECT_FALSE(FileExists(dir.File("Inuse.Flg")));
  std::string players = ReadFile(dir.File("Player.Dat"));
  EXPECT_EQ(Charm(players, 3), 90);
  EXPECT_EQ(Gold(players, 0), 8900000);
  EXPECT_EQ(ReadFile(dir.File("Mail3.Dat")),
            Mail("Dragon", "You've been disfigured! You Lost 10% of your Charm!"));
  EXPECT_NE(ReadFile(dir.File("Info.1")).find("\r\nDragon\r\n"), std::string::npos);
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
                 .operatorTerminal = false});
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
