// Without a terminal, keys piped into standard input are keys, unless standard input
// is the caller's line.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <functional>

#include "platform/terminal/terminal_display.h"
#include "platform/terminal/terminal_keyboard.h"
#include "platform/terminal/terminal_state.h"
#include "support/child_end.h"

namespace platform {
namespace {

// Runs check in a child with no terminal at all and `input` piped into its standard
// input (closed after); the child's exit code is check's result (128 + the signal
// when one killed it).
int InChildWithoutTerminal(const std::string& input, const std::function<int()>& check) {
  int in[2];
  EXPECT_EQ(pipe(in), 0);
  pid_t pid = fork();
  if (pid == 0) {
    setsid();
    dup2(in[0], STDIN_FILENO);
    int null_fd = open("/dev/null", O_WRONLY);
    dup2(null_fd, STDOUT_FILENO);
    dup2(null_fd, STDERR_FILENO);
    close(in[0]);
    close(in[1]);
    // What earlier tests left in this process (a keyboard that saw its input
    // end) must not decide what this one finds.
    ResetTerminalForTests();
    _exit(check());
  }
  close(in[0]);
  EXPECT_EQ(write(in[1], input.data(), input.size()), static_cast<ssize_t>(input.size()));
  close(in[1]);
  return platform_test::WaitForEnd(pid);
}

TEST(HeadlessKeyboard, PipedBytesAreKeysUntilTheEnd) {
  int result = InChildWithoutTerminal("ab", [] {
    Keyboard& keys = LocalKeyboard();
    if (keys.PollFd() != STDIN_FILENO) return 1;
    if (keys.ReadKey() != 'a' || keys.ReadKey() != 'b') return 2;
    // Once the writer has closed the pipe, nothing is left to wait on.
    for (int i = 0; i < 400 && keys.PollFd() != -1; ++i) {
      if (keys.KeyPressed()) return 3;
      usleep(5000);
    }
    return keys.PollFd() == -1 ? 0 : 4;
  });
  EXPECT_EQ(result, 0);
}

TEST(HeadlessKeyboard, EndsOnlyOnceEveryPipedKeyIsTaken) {
  int result = InChildWithoutTerminal("ab", [] {
    Keyboard& keys = LocalKeyboard();
    if (keys.Ended()) return 1;
    for (int i = 0; i < 400 && keys.PollFd() != -1; ++i) {
      keys.KeyPressed();
      usleep(5000);
    }
    if (keys.Ended()) return 2;  // a and b still wait
    if (keys.ReadKey() != 'a' || keys.Ended()) return 3;
    if (keys.ReadKey() != 'b') return 4;
    return keys.Ended() ? 0 : 5;
  });
  EXPECT_EQ(result, 0);
}

TEST(HeadlessKeyboard, LeavesTheCallersLineAlone) {
  int result = InChildWithoutTerminal("ab", [] {
    ExcludeTerminalFromDisplay(STDIN_FILENO);  // what the line does when it opens stdio
    Keyboard& keys = LocalKeyboard();
    usleep(50000);
    if (keys.KeyPressed() || keys.PollFd() != -1) return 1;
    char c = 0;
    return read(STDIN_FILENO, &c, 1) == 1 && c == 'a' ? 0 : 2;  // still unread
  });
  EXPECT_EQ(result, 0);
}

// The BBS hands the same socket or pipe over twice, as standard input and as the
// line's descriptor: it is the line by what it is, not by its number.
TEST(HeadlessKeyboard, LeavesTheCallersLineAloneUnderAnotherNumber) {
  int result = InChildWithoutTerminal("ab", [] {
    int line = fcntl(STDIN_FILENO, F_DUPFD, 3);
    ExcludeTerminalFromDisplay(line);
    Keyboard& keys = LocalKeyboard();
    usleep(50000);
    if (keys.KeyPressed() || keys.PollFd() != -1) return 1;
    char c = 0;
    return read(line, &c, 1) == 1 && c == 'a' ? 0 : 2;
  });
  EXPECT_EQ(result, 0);
}

}  // namespace
}  // namespace platform
