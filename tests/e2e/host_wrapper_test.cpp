// vandrel-door, the wrapper a BBS host calls with a node number and the game
// directory: it finds vandrel with the environment wiped, and names the line
// for the port in the node's drop file.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>

#include "e2e/harness.h"
#include "e2e/module_game.h"

namespace e2e {
namespace {

constexpr int kWaitMs = 10000;

// The wrapper with vandrel beside it, as a sysop may lay them out.
struct Wrapper {
  Wrapper() {
    EXPECT_EQ(symlink(SOURCE_DIR "/tools/vandrel-door", bin.File("vandrel-door").c_str()), 0);
    EXPECT_EQ(symlink(VANDREL_BIN, bin.File("vandrel").c_str()), 0);
    WriteFile(game.File("Player.Dat"), EncodePlayers(SampleGame()));
  }
  // Run as a host that replaces the whole environment would.
  ProgramOptions Run(const std::vector<std::string>& args) const {
    std::vector<std::string> all = {"-i", bin.File("vandrel-door")};
    all.insert(all.end(), args.begin(), args.end());
    return {.path = "/usr/bin/env", .args = all};
  }
  // Node 10's drop file for a remote call on the given port.
  void DropFileOnPort(const std::string& port) const {
    std::string drop = DropFile(0, 30, "Dragon", 38400);
    drop.replace(drop.find("\r\nSysop\r\n1\r\n") + 9, 1, port);
    WriteFile(game.File("Info.10"), drop);
  }
  TempDir bin;
  TempDir game;
};

TEST(HostWrapper, ADoor32FileWithoutAHandlePutsTheCallerOnStdio) {
  Wrapper w;
  w.DropFileOnPort("1");
  WriteFile(w.game.File("door32.sys"), "2\r\n-1\r\n38400\r\n");
  Program door(w.Run({"10", w.game.Path(), "door32:" + w.game.File("door32.sys")}));
  ASSERT_TRUE(door.WaitForText(door.Operator(), kForest, kWaitMs)) << door.Operator().Text();
  door.SendOperator("L");
  EXPECT_EQ(door.WaitExit(kWaitMs), 0);
  std::string drop = ReadFile(w.game.File("Info.10"));
  EXPECT_TRUE(drop.find("\r\n29\r\nDragon\r\n") != std::string::npos ||
              drop.find("\r\n30\r\nDragon\r\n") != std::string::npos)
      << drop;
}

TEST(HostWrapper, TheLineIsSetForThePortInTheDropFile) {
  for (const std::string port : {"2", "02", "258"}) {
    SCOPED_TRACE(port);
    Wrapper w;
    w.DropFileOnPort(port);
    int sv[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, sv), 0);
    ProgramOptions options = w.Run({"10", w.game.Path(), "fd:" + std::to_string(sv[1])});
    options.keep_fds = {sv[1]};
    Program door(options);
    close(sv[1]);
    door.AttachCallerFd(sv[0]);
    ASSERT_TRUE(door.WaitForText(door.Caller(), kForest, kWaitMs)) << door.Operator().Text();
    door.SendCaller("L");
    EXPECT_EQ(door.WaitExit(kWaitMs), 0);
  }
}

TEST(HostWrapper, SaysWhatIsWrongWithItsArguments) {
  struct Case {
    std::vector<std::string> args;
    int code;
    std::string message;
  };
  const Case cases[] = {
      {{}, 2, "usage: vandrel-door NODE GAMEDIR [LINE]"},
      {{"1"}, 2, "usage: vandrel-door NODE GAMEDIR [LINE]"},
      {{"1", "/nonexistent/game"}, 1, "cannot enter the game directory /nonexistent/game"},
  };
  for (const Case& c : cases) {
    Wrapper w;
    int out[2];
    ASSERT_EQ(pipe(out), 0);
    ProgramOptions options = w.Run(c.args);
    options.operator_terminal = false;
    options.stderr_fd = out[1];
    Program wrapper(options);
    close(out[1]);
    EXPECT_EQ(wrapper.WaitExit(kWaitMs), c.code);
    char buf[512] = {};
    ssize_t n = read(out[0], buf, sizeof buf - 1);
    close(out[0]);
    EXPECT_GT(n, 0);
    EXPECT_NE(std::string(buf).find(c.message), std::string::npos) << buf;
  }
}

}  // namespace
}  // namespace e2e
