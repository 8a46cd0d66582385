#include "support/pty_child.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <stdexcept>

#include "support/child_end.h"
#include "support/now_ms.h"
#include "support/pty.h"

namespace platform_test {
namespace {

constexpr const char* kBodyVariable = "PTY_CHILD_BODY";

}  // namespace

ChildBody BodyOfThisChild(const std::map<std::string, ChildBody>& bodies) {
  const char* name = getenv(kBodyVariable);
  if (!name) return nullptr;
  auto it = bodies.find(name);
  if (it == bodies.end()) _exit(99);
  return it->second;
}

PtyChild::PtyChild(PtyChildOptions options)
    : options_(std::move(options)), vt_(options_.rows, options_.columns) {
  vt_.AnswerPaletteQueries(options_.answer_palette);
  Pty pty = OpenPty(options_.rows, options_.columns);
  master_ = pty.master;
  int slave = pty.slave;
  int err_pipe[2] = {-1, -1};
  if (options_.stderr_to_pipe && pipe(err_pipe) != 0) throw std::runtime_error("pipe");
  pid_ = fork();
  if (pid_ == 0) {
    setsid();
    if (options_.controlling) ioctl(slave, TIOCSCTTY, 0);
    dup2(slave, 0);
    dup2(slave, 1);
    dup2(options_.stderr_to_pipe ? err_pipe[1] : slave, 2);
    for (int fd = 3; fd < 256; ++fd) close(fd);
    setenv(kBodyVariable, options_.body.c_str(), 1);
    setenv("TERM", "xterm", 1);
    unsetenv("NO_COLOR");
    for (auto& [name, value] : options_.env) setenv(name.c_str(), value.c_str(), 1);
    execl("/proc/self/exe", "pty_child", static_cast<char*>(nullptr));
    _exit(127);
  }
  slave_ = slave;  // kept open: the pty must not hang up when the child ends
  if (options_.stderr_to_pipe) {
    close(err_pipe[1]);
    err_ = err_pipe[0];
    fcntl(err_, F_SETFL, fcntl(err_, F_GETFL) | O_NONBLOCK);
  }
  fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
}

PtyChild::~PtyChild() {
  if (!exited_) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  CloseTerminal();
  close(slave_);
  if (err_ >= 0) close(err_);
}

void PtyChild::Send(const std::string& bytes) {
  ASSERT_EQ(write(master_, bytes.data(), bytes.size()), ssize_t(bytes.size()));
}

void PtyChild::Resize(int rows, int columns) {
  winsize ws{};
  ws.ws_row = static_cast<unsigned short>(rows);
  ws.ws_col = static_cast<unsigned short>(columns);
  vt_.Resize(rows, columns);
  ioctl(master_, TIOCSWINSZ, &ws);
}

void PtyChild::CloseTerminal() {
  if (master_ >= 0) close(master_);
  master_ = -1;
}

void PtyChild::Pump(int ms) {
  if (master_ < 0) {
    usleep(static_cast<useconds_t>(ms) * 1000);
    return;
  }
  pollfd p{master_, POLLIN, 0};
  if (poll(&p, 1, ms) <= 0) return;
  char buf[8192];
  ssize_t n = read(master_, buf, std::min(sizeof buf, options_.read_chunk));
  if (n <= 0) return;
  std::string bytes(buf, static_cast<size_t>(n));
  raw_ += bytes;
  vt_.Feed(bytes);
  if (!probe_answered_ && raw_.find("\x1b]4;0;?") != std::string::npos) {
    probe_answered_ = true;
    // The keys go ahead of the answers, which the emulator has queued.
    if (!options_.typed_during_probe.empty()) Send(options_.typed_during_probe);
  }
  std::string replies = vt_.TakeReplies();  // the device attributes end the probe
  if (!replies.empty()) Send(replies);
}

void PtyChild::PumpFor(int ms) {
  for (int64_t end = NowMs() + ms; NowMs() < end;) Pump(20);
}

bool PtyChild::WaitUntil(const std::function<bool()>& done, int timeoutMs) {
  int64_t end = NowMs() + timeoutMs;
  while (!done()) {
    if (NowMs() > end) return false;
    Pump(20);
  }
  return true;
}

bool PtyChild::WaitForRaw(const std::string& text) {
  return WaitUntil([&] { return raw_.find(text) != std::string::npos; });
}

int PtyChild::WaitExit(int timeoutMs) {
  int64_t end = NowMs() + timeoutMs;
  int status = 0;
  while (waitpid(pid_, &status, WNOHANG) == 0) {
    if (NowMs() > end) return -1;
    Pump(20);
  }
  exited_ = true;
  Pump(50);
  return EndCode(status);
}

std::string PtyChild::StderrText() {
  std::string out;
  char buf[512];
  for (ssize_t n; (n = read(err_, buf, sizeof buf)) > 0;) out.append(buf, static_cast<size_t>(n));
  return out;
}

termios PtyChild::Modes() const {
  termios t{};
  tcgetattr(slave_, &t);
  return t;
}

}  // namespace platform_test
