#include "e2e/harness.h"

#include <fcntl.h>
#include <glob.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <stdexcept>

#include "support/child_end.h"
#include "support/now_ms.h"

namespace e2e {
using platform_test::NowMs;

std::string VtScreen::Text() const {
  std::string out;
  for (int row = 1; row <= rows_; ++row) {
    if (row > 1) out += '\n';
    out += RowText(row);
  }
  return out;
}

int VtScreen::Fg(int col, int row) const {
  int colour = VtermView::Fg(col, row);
  if (colour == -2) colour = 7;
  if (colour >= 0 && colour < 8 && Bold(col, row)) colour += 8;
  return colour;
}

int VtScreen::Bg(int col, int row) const {
  int colour = VtermView::Bg(col, row);
  return colour == -2 ? 0 : colour;
}

Program::Program(ProgramOptions options) : op_screen_(options.rows, options.cols) {
  op_screen_.AnswerPaletteQueries(options.answer_palette);
  Pty op;
  if (options.operator_terminal) op = OpenPty(options.rows, options.cols);
  pid_ = fork();
  if (pid_ < 0) throw std::runtime_error("fork failed");
  if (pid_ == 0) {
    setsid();
    if (options.operator_terminal) {
      ioctl(op.slave, TIOCSCTTY, 0);
      dup2(op.slave, 0);
      dup2(op.slave, 1);
      dup2(op.slave, 2);
    } else {
      int null_fd = open("/dev/null", O_RDWR);
      dup2(options.stdin_fd >= 0 ? options.stdin_fd : null_fd, 0);
      dup2(options.stdout_fd >= 0 ? options.stdout_fd : null_fd, 1);
      dup2(options.stderr_fd >= 0 ? options.stderr_fd : null_fd, 2);
    }
    for (int fd : options.keep_fds) {
      int flags = fcntl(fd, F_GETFD);
      if (flags >= 0) fcntl(fd, F_SETFD, flags & ~FD_CLOEXEC);
    }
    // Everything else is closed, as a BBS would start a door.
    for (int fd = 3; fd < 1024; ++fd) {
      bool keep = false;
      for (int k : options.keep_fds) keep = keep || k == fd;
      if (!keep) close(fd);
    }
    signal(SIGPIPE, SIG_DFL);
    signal(SIGHUP, SIG_DFL);
    signal(SIGTERM, SIG_DFL);
    if (!options.cwd.empty() && chdir(options.cwd.c_str()) != 0) _exit(126);
    for (auto& [name, value] : options.env) {
      if (value.empty())
        unsetenv(name.c_str());
      else
        setenv(name.c_str(), value.c_str(), 1);
    }
    if (getenv("TERM") == nullptr) setenv("TERM", "xterm", 1);
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(options.path.c_str()));
    for (auto& arg : options.args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    execv(options.path.c_str(), argv.data());
    _exit(127);
  }
  if (options.operator_terminal) {
    close(op.slave);
    op_master_ = op.master;
  }
}

Program::~Program() {
  if (!exited_ && pid_ > 0) {
    kill(pid_, SIGKILL);
    int status = 0;
    waitpid(pid_, &status, 0);
  }
  if (op_master_ >= 0) close(op_master_);
  if (caller_fd_ >= 0) close(caller_fd_);
  if (caller_slave_ >= 0) close(caller_slave_);
}

void Program::SendOperator(const std::string& bytes) {
  if (op_master_ < 0) return;
  if (write(op_master_, bytes.data(), bytes.size()) < 0) {
    // The program may have gone; the test looks at its exit.
  }
}

void Program::AttachCaller(Pty& pty) {
  // The slave stays open here too, so the line does not hang up while the program
  // opens and closes it; CloseCaller hangs up.
  caller_fd_ = pty.master;
  caller_slave_ = pty.slave;
  pty.master = -1;
  pty.slave = -1;
  caller_screen_ = std::make_unique<VtScreen>();
}

void Program::AttachCallerFd(int fd) {
  caller_fd_ = fd;
  caller_screen_ = std::make_unique<VtScreen>();
}

void Program::SendCaller(const std::string& bytes) {
  if (caller_fd_ < 0) return;
  if (write(caller_fd_, bytes.data(), bytes.size()) < 0) {
    // As above.
  }
}

void Program::ReadAvailable(int timeoutMs) {
  pollfd fds[2];
  VtScreen* screens[2];
  int* owners[2];
  int count = 0;
  if (op_master_ >= 0) {
    fds[count] = pollfd{op_master_, POLLIN, 0};
    screens[count] = &op_screen_;
    owners[count++] = &op_master_;
  }
  if (caller_fd_ >= 0) {
    fds[count] = pollfd{caller_fd_, POLLIN, 0};
    screens[count] = caller_screen_.get();
    owners[count++] = &caller_fd_;
  }
  if (count == 0) {
    if (timeoutMs > 0) usleep(static_cast<useconds_t>(timeoutMs) * 1000);
    return;
  }
  if (poll(fds, static_cast<nfds_t>(count), timeoutMs) <= 0) return;
  for (int i = 0; i < count; ++i) {
    if (!(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
    char buf[8192];
    ssize_t n = read(fds[i].fd, buf, sizeof buf);
    if (n > 0) {
      screens[i]->Feed(std::string(buf, static_cast<size_t>(n)));
      std::string replies = screens[i]->TakeReplies();
      if (!replies.empty() && write(fds[i].fd, replies.data(), replies.size()) < 0) {
        // Nobody left to answer.
      }
    } else if (n == 0 || (errno != EAGAIN && errno != EINTR)) {
      // The other side is gone; stop polling it but keep what it showed.
      if (fds[i].revents & POLLHUP || n == 0 || errno == EIO) {
        close(*owners[i]);
        *owners[i] = -1;
      }
    }
  }
}

void Program::CheckChild() {
  if (exited_) return;
  int status = 0;
  pid_t r = waitpid(pid_, &status, WNOHANG);
  if (r == pid_) {
    exited_ = true;
    exit_code_ = platform_test::EndCode(status);
  }
}

void Program::Pump(int ms) {
  int64_t end = NowMs() + ms;
  do {
    int64_t left = end - NowMs();
    ReadAvailable(static_cast<int>(left > 0 ? (left < 20 ? left : 20) : 0));
    CheckChild();
  } while (NowMs() < end);
}

bool Program::WaitUntil(const std::function<bool()>& done, int timeoutMs) {
  int64_t end = NowMs() + timeoutMs;
  while (!done()) {
    if (NowMs() >= end) return false;
    ReadAvailable(20);
    CheckChild();
    if (exited_ && op_master_ < 0 && caller_fd_ < 0) return done();
  }
  return true;
}

bool Program::WaitForText(VtScreen& screen, const std::string& text, int timeoutMs) {
  return WaitUntil([&] { return screen.Contains(text); }, timeoutMs);
}

int Program::WaitExit(int timeoutMs) {
  int64_t end = NowMs() + timeoutMs;
  while (!exited_) {
    if (NowMs() >= end) {
      kill(pid_, SIGKILL);
      int status = 0;
      waitpid(pid_, &status, 0);
      exited_ = true;
      exit_code_ = -1;
      return -1;
    }
    ReadAvailable(20);
    CheckChild();
  }
  // Whatever the program wrote last.
  for (int i = 0; i < 5 && (op_master_ >= 0 || caller_fd_ >= 0); ++i) ReadAvailable(10);
  return exit_code_;
}

void Program::Signal(int sig) {
  if (!exited_) kill(pid_, sig);
}

void Program::CloseOperator() {
  if (op_master_ >= 0) close(op_master_);
  op_master_ = -1;
}

void Program::CloseCaller() {
  if (caller_fd_ >= 0) close(caller_fd_);
  caller_fd_ = -1;
  if (caller_slave_ >= 0) close(caller_slave_);
  caller_slave_ = -1;
}

std::vector<std::pair<std::string, std::string>> FasterClock(int factor) {
  glob_t found{};
  std::string library;
  if (glob("/usr/lib/*/faketime/libfaketime.so.1", 0, nullptr, &found) == 0 && found.gl_pathc > 0)
    library = found.gl_pathv[0];
  globfree(&found);
  if (library.empty()) return {};
  // A sanitizer runtime wants to come first; the preloaded clock is harmless to it.
  return {{"LD_PRELOAD", library},
          {"FAKETIME", "+0 x" + std::to_string(factor)},
          {"ASAN_OPTIONS", "verify_asan_link_order=0"}};
}

long ProcStatusNumber(pid_t pid, const std::string& field) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind(field, 0) == 0) return std::stol(line.substr(field.size()));
  return -1;
}

}  // namespace e2e
