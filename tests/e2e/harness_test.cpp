// The harness itself: a program on a pty reaches the emulated screen with its colours.
#include "e2e/harness.h"

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace e2e
