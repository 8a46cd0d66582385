#pragma once
// How a child process ended, told as a shell tells it.
#include <sys/types.h>
#include <sys/wait.h>

namespace platform_test {

// The exit code, or 128 + the signal that killed it.
inline int EndCode(int status) {
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// Waits until the child has ended.
inline int WaitForEnd(pid_t pid) {
  int status = 0;
  waitpid(pid, &status, 0);
  return EndCode(status);
}

}  // namespace platform_test
