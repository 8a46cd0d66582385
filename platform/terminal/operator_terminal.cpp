#include "platform/terminal/operator_terminal.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <vector>

#include "platform/process/process_exit.h"
#include "platform/process/retry.h"
#include "platform/terminal/terminal_state.h"

namespace platform {
namespace {

// A stalled terminal may hold the door up this long per write, no longer.
constexpr int kWriteStallMs = 1000;

bool IdentityOf(int fd, FileIdentity& identity) {
  struct stat st {};
  if (fd < 0 || fstat(fd, &st) != 0) return false;
  identity = {st.st_dev, st.st_ino};
  return true;
}

OperatorTerminalState& State() {
  return TheTerminal().device;
}

bool DeviceOf(int fd, dev_t& device) {
  struct stat st {};
  if (fd < 0 || fstat(fd, &st) != 0 || !S_ISCHR(st.st_mode)) return false;
  device = st.st_rdev;
  return true;
}

// /dev/tty has a device number of its own, so the controlling terminal is
// recognised by its session instead.
bool IsControllingTerminal(int fd) {
  if (fd < 0 || !isatty(fd)) return false;
  pid_t session = tcgetsid(fd);
  return session != -1 && session == getsid(0);
}

bool Excluded(dev_t device) {
  for (dev_t d : State().excluded)
    if (d == device) return true;
  return false;
}

// Without a controlling terminal, a program started on a terminal's standard
// output (a pty handed over without making it the session's) still draws there.
int OpenStandardTerminal() {
  if (!isatty(STDOUT_FILENO)) return -1;
  const char* path = ttyname(STDOUT_FILENO);
  if (!path) return -1;
  return open(path, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
}

void Close() {
  OperatorTerminalState& s = State();
  RestoreModes();
  if (s.fd >= 0) close(s.fd);
  s.fd = -1;
}

enum class Written { kAll, kFull, kGone };

// Writes what the terminal takes now and removes that from `bytes`.
Written WriteWhatFits(std::string_view& bytes) {
  while (!bytes.empty()) {
    int fd = State().fd;
    if (fd < 0) return Written::kGone;
    ssize_t n = RetryOnEintr([&] { return write(fd, bytes.data(), bytes.size()); });
    if (n > 0) {
      bytes.remove_prefix(static_cast<size_t>(n));
      continue;
    }
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return Written::kFull;
    OperatorTerminalLost();  // EIO and the like: the terminal is gone
    return Written::kGone;
  }
  return Written::kAll;
}

}  // namespace

int OperatorTerminalFd() {
  OperatorTerminalState& s = State();
  if (!s.opened) {
    s.opened = true;
    s.fd = open("/dev/tty", O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    s.controlling = s.fd >= 0;
    if (s.fd < 0) s.fd = OpenStandardTerminal();
    if (s.controlling) SetHangupExplanation(ClaimHangupForOperatorTerminal);
    dev_t device{};
    if (s.fd >= 0 && (!DeviceOf(s.fd, device) || Excluded(device) || s.controlling_excluded)) {
      Close();
      s.controlling = false;
    }
  }
  return s.fd;
}

bool IsOperatorTerminal(int fd) {
  int mine_fd = OperatorTerminalFd();
  if (mine_fd < 0) return false;
  dev_t mine{};
  dev_t theirs{};
  if (IsControllingTerminal(fd)) return true;  // ours is always the controlling one
  return DeviceOf(mine_fd, mine) && DeviceOf(fd, theirs) && mine == theirs;
}

bool ExcludeOperatorDevice(int fd) {
  OperatorTerminalState& s = State();
  FileIdentity identity{};
  if (IdentityOf(fd, identity)) s.line_files.push_back(identity);
  dev_t device{};
  if (!DeviceOf(fd, device)) return false;
  if (!Excluded(device)) s.excluded.push_back(device);
  if (IsControllingTerminal(fd)) s.controlling_excluded = true;
  if (!s.opened) return false;  // checked when it is opened
  dev_t mine{};
  if (s.fd < 0 || !DeviceOf(s.fd, mine) || (mine != device && !s.controlling_excluded))
    return false;
  Close();
  s.controlling = false;
  return true;
}

bool IsExcludedDevice(int fd) {
  dev_t device{};
  if (!DeviceOf(fd, device)) return false;
  return Excluded(device) || (State().controlling_excluded && IsControllingTerminal(fd));
}

bool IsLineDescriptor(int fd) {
  FileIdentity identity{};
  if (!IdentityOf(fd, identity)) return false;
  for (const FileIdentity& line : State().line_files)
    if (line == identity) return true;
  return false;
}

void OperatorTerminalLost() {
  OperatorTerminalState& s = State();
  s.opened = true;
  if (s.fd >= 0) s.lost = true;
  Close();
}

bool OperatorTerminalGone() {
  return State().lost;
}

bool ClaimHangupForOperatorTerminal() {
  OperatorTerminalState& s = State();
  if (!s.controlling || s.hangup_claimed) return false;
  bool gone = s.lost;
  if (!gone && s.fd >= 0) {
    pollfd p{s.fd, POLLIN, 0};
    gone = poll(&p, 1, 0) > 0 && (p.revents & POLLHUP);
  }
  // A BBS that signals its door while the terminal is still there means the line.
  if (!gone) return false;
  s.hangup_claimed = true;
  OperatorTerminalLost();
  ForgetHangup();
  return true;
}

bool EnterRawMode() {
  OperatorTerminalState& s = State();
  int fd = OperatorTerminalFd();
  if (fd < 0) return false;
  if (s.raw) return true;
  termios t{};
  if (tcgetattr(fd, &t) != 0) return false;
  s.saved = t;
  // Bytes as typed (Ctrl-C included) and output as sent: the renderer writes
  // its own CR and LF.
  t.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL |
                                      IXON | IXOFF);
  t.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  t.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  t.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB);
  t.c_cflag |= CS8;
  t.c_cc[VMIN] = 1;
  t.c_cc[VTIME] = 0;
  if (tcsetattr(fd, TCSANOW, &t) != 0) return false;
  s.raw = true;
  return true;
}

void RestoreModes() {
  OperatorTerminalState& s = State();
  if (!s.raw) return;
  s.raw = false;
  if (s.fd >= 0) tcsetattr(s.fd, TCSANOW, &s.saved);
}

bool WriteOperatorTerminal(std::string_view bytes) {
  for (;;) {
    Written written = WriteWhatFits(bytes);
    if (written != Written::kFull) return written == Written::kAll;
    pollfd p{State().fd, POLLOUT, 0};
    int r = poll(&p, 1, kWriteStallMs);
    if (r == 0) return false;
    if (r > 0 && (p.revents & (POLLHUP | POLLERR))) {
      OperatorTerminalLost();
      return false;
    }
  }
}

bool WriteOperatorTerminalNow(std::string& bytes) {
  std::string_view rest = bytes;
  Written written = WriteWhatFits(rest);
  bytes.erase(0, bytes.size() - rest.size());
  return written != Written::kGone;
}

void KeepOperatorInput(std::string_view bytes) {
  State().input.append(bytes);
}

std::string TakeOperatorInput() {
  std::string out;
  out.swap(State().input);
  return out;
}

}  // namespace platform
