#include "support/pty.h"

#include <fcntl.h>
#include <pty.h>
#include <sys/ioctl.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace platform_test {

Pty OpenPty(int rows, int cols) {
  Pty pty;
  winsize ws{};
  ws.ws_row = static_cast<unsigned short>(rows);
  ws.ws_col = static_cast<unsigned short>(cols);
  char name[256] = {};
  if (openpty(&pty.master, &pty.slave, name, nullptr, &ws) != 0)
    throw std::runtime_error(std::string("openpty: ") + std::strerror(errno));
  pty.slave_name = name;
  fcntl(pty.master, F_SETFD, FD_CLOEXEC);
  fcntl(pty.slave, F_SETFD, FD_CLOEXEC);
  return pty;
}

}  // namespace platform_test
