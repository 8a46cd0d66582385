// The harness itself: a program on a pty reaches the emulated screen with its
// colours, starts with what it is given and ends within its wait.
#include "e2e/harness.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <climits>

#include "support/now_ms.h"

namespace e2e {
namespace {

TEST(Harness, ScreenShowsTextColoursAndExitCode) {
  Program program({.path = "/bin/sh",
                   .args = {"-c", "printf '\\033[1;33mHi\\033[0;44m there\\033[?25l'; exit 3"}});
  EXPECT_EQ(program.WaitExit(5000), 3);
  VtScreen& screen = program.Operator();
  EXPECT_EQ(screen.RowText(1).substr(0, 8), "Hi there");
  EXPECT_EQ(screen.Fg(1, 1), 14);  // bold brown shows as yellow
  EXPECT_EQ(screen.Bg(4, 1), 1);   // ANSI 44 is PC blue
  EXPECT_FALSE(screen.CursorVisible());
}

TEST(Harness, CallerPtyCarriesBothWays) {
  Pty line = OpenPty();
  std::string name = line.slave_name;
  Program program({.path = "/bin/sh",
                   .args = {"-c", "stty raw -echo <" + name + "; read -r x <" + name +
                                      "; printf 'got %s' \"$x\" >" + name}});
  program.AttachCaller(line);
  program.Pump(300);
  program.SendCaller("abc\n");
  EXPECT_TRUE(program.WaitForText(program.Caller(), "got abc", 5000)) << program.Caller().Text();
  EXPECT_EQ(program.WaitExit(5000), 0);
}

// The child starts as a BBS starts a door: only the descriptors it is given,
// the environment asked for, in its folder.
TEST(Harness, ChildGetsOnlyWhatItIsGiven) {
  TempDir dir;
  int kept[2], dropped[2];
  ASSERT_EQ(pipe2(kept, O_CLOEXEC), 0);
  ASSERT_EQ(pipe(dropped), 0);
  const std::string script = "echo \"$0\"; for fd in " + std::to_string(kept[1]) + " " +
                             std::to_string(dropped[1]) +
                             "; do [ -e /proc/$$/fd/$fd ] && echo \"open $fd\"; done; "
                             "echo \"${GONE-unset} $ADDED $TERM\"; pwd -P";
  Program program({.path = "/bin/sh",
                   .args = {"-c", script},
                   .name = "door-name",
                   .cwd = dir.Path(),
                   .env = {{"GONE", "x"}, {"ADDED", "y"}, {"GONE", ""}, {"TERM", ""}},
                   .keep_fds = {kept[1]}});
  EXPECT_EQ(program.WaitExit(5000), 0);
  char real[PATH_MAX];
  ASSERT_NE(realpath(dir.Path().c_str(), real), nullptr);
  EXPECT_EQ(program.Operator().Raw(), "door-name\r\nopen " + std::to_string(kept[1]) +
                                          "\r\nunset y xterm\r\n" + real + "\r\n");
  for (int fd : {kept[0], kept[1], dropped[0], dropped[1]}) close(fd);
}

// A program that outlives its wait is killed: nothing is left running.
TEST(Harness, WaitExitEndsAProgramThatOutlivesIt) {
  Program program({.path = "/bin/sleep", .args = {"30"}});
  int64_t start = platform_test::NowMs();
  EXPECT_EQ(program.WaitExit(200), -1);
  EXPECT_LT(platform_test::NowMs() - start, 3000);
  EXPECT_TRUE(program.Exited());
  EXPECT_EQ(kill(program.Pid(), 0), -1) << "still there";
  EXPECT_EQ(errno, ESRCH);
}

}  // namespace
}  // namespace e2e
