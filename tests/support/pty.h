#pragma once
// A pseudo-terminal pair of a given size; both ends close on exec.
#include <string>

namespace platform_test {

struct Pty {
  int master = -1;
  int slave = -1;
  std::string slave_name;
};

// Throws, saying why, when no pty can be had.
Pty OpenPty(int rows = 25, int cols = 80);

}  // namespace platform_test
