// vandrel on the caller's socket named by a DOOR32.SYS-style file, as a BBS that
// hands its doors the socket writes it for every call.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "e2e/harness.h"

namespace e2e {
namespace {

constexpr int kWaitMs = 10000;

void MakeGame(const TempDir& dir) {
  std::string command =
      std::string(TOOLS_DIR) + "/make_demo_game " + dir.Path() + " --remote 38400 >/dev/null";
  ASSERT_EQ(std::system(command.c_str()), 0);
}

TEST(Door32Line, TelnetSocketFromTheFileCarriesTheCall) {
  TempDir dir;
  MakeGame(dir);
  int sv[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, sv), 0);
  WriteFile(dir.File("door32.sys"), "2\r\n" + std::to_string(sv[1]) + "\r\n38400\r\nA BBS\r\n");
  Program door({.path = VANDREL_BIN,
                .args = {"1"},
                .cwd = dir.Path(),
                .env = {{"VANDREL_COM1", "door32:" + dir.File("door32.sys")}, {"NO_COLOR", ""}},
                .keep_fds = {sv[1]}});
  close(sv[1]);
  door.AttachCallerFd(sv[0]);
  ASSERT_TRUE(door.WaitForText(door.Caller(), "Saboteur For Hire", kWaitMs))
      << door.Caller().Text();
  // The telnet layer takes the subnegotiation, the L inside it too: the E
  // behind it enters the hut. On a plain line that L would leave the forest.
  door.SendCaller(
      "\xff\xfa\x18L\xff\xf0"
      "E");
  ASSERT_TRUE(door.WaitForText(door.Caller(), "How may I help you?", kWaitMs))
      << door.Caller().Text();
  door.SendCaller("NL");
  EXPECT_EQ(door.WaitExit(kWaitMs), 0);
  EXPECT_FALSE(FileExists(dir.File("Inuse.Flg")));
}

// A host that runs its doors on a pty still writes the file, with handle -1
// (or 0): the caller is on standard I/O, and the host does the telnet.
TEST(Door32Line, NoHandleMeansTheCallerIsOnStandardIo) {
  for (const std::string text : {"2\r\n-1\r\n38400\r\n", "1\r\n0\r\n"}) {
    SCOPED_TRACE(text);
    TempDir dir;
    MakeGame(dir);
    WriteFile(dir.File("door32.sys"), text);
    Program door({.path = VANDREL_BIN,
                  .args = {"1"},
                  .cwd = dir.Path(),
                  .env = {{"VANDREL_COM1", "door32:" + dir.File("door32.sys")}, {"NO_COLOR", ""}}});
    ASSERT_TRUE(door.WaitForText(door.Operator(), "Saboteur For Hire", kWaitMs))
        << door.Operator().Text();
    door.SendOperator("E");
    ASSERT_TRUE(door.WaitForText(door.Operator(), "How may I help you?", kWaitMs))
        << door.Operator().Text();
    // The terminal is the caller's: no local status bar, no telnet offers on it.
    EXPECT_FALSE(door.Operator().Contains("KP:")) << door.Operator().Text();
    EXPECT_EQ(door.Operator().Raw().find("\xff\xfb\x01"), std::string::npos);
    door.SendOperator("NL");
    EXPECT_EQ(door.WaitExit(kWaitMs), 0);
    EXPECT_FALSE(door.Operator().Contains("Lost Carrier")) << door.Operator().Text();
    EXPECT_FALSE(FileExists(dir.File("Inuse.Flg")));
  }
}

TEST(Door32Line, AFileThatNamesNoLineEndsTheCallInOrder) {
  struct Case {
    std::string text;  // empty: no file
    std::string message;
  };
  const Case cases[] = {
      {"", "No such file or directory"},
      {"0\r\n-1\r\n", "is a local call (comm type 0): there is no line"},
      {"2\r\n-2\r\n", "gives no handle (-2)"},
      {"2\r\n250\r\n", "handle 250 is not an open descriptor"},
  };
  for (const Case& c : cases) {
    TempDir dir;
    MakeGame(dir);
    if (!c.text.empty()) WriteFile(dir.File("door32.sys"), c.text);
    Program door({.path = VANDREL_BIN,
                  .args = {"1"},
                  .cwd = dir.Path(),
                  .env = {{"VANDREL_COM1", "door32:" + dir.File("door32.sys")}, {"NO_COLOR", ""}}});
    EXPECT_EQ(door.WaitExit(kWaitMs), 0) << c.text;
    door.Pump(100);
    // Written as a line of its own before the door's screen takes over.
    const std::string& shown = door.Operator().Raw();
    size_t at = shown.find("VANDREL_COM1: ");
    ASSERT_NE(at, std::string::npos) << shown;
    EXPECT_NE(shown.substr(at, shown.find('\r', at) - at).find(c.message), std::string::npos)
        << shown;
    EXPECT_TRUE(door.Operator().Contains("Lost Carrier")) << door.Operator().Text();
    EXPECT_FALSE(FileExists(dir.File("Inuse.Flg"))) << c.text;
    // The drop file is rewritten as on every end, with the minutes left.
    std::string drop = ReadFile(dir.File("Info.1"));
    EXPECT_EQ(drop.rfind("0\r\n1\r\n3\r\n1\r\n", 0), 0u) << drop;
    EXPECT_TRUE(drop.find("\r\n29\r\nDragon\r\n") != std::string::npos ||
                drop.find("\r\n30\r\nDragon\r\n") != std::string::npos)
        << drop;
  }
}

}  // namespace
}  // namespace e2e
