#include "support/pty_program.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <stdexcept>

#include "support/child_end.h"
#include "support/now_ms.h"

extern char** environ;

namespace platform_test {
namespace {

constexpr int kTurnMs = 20;
constexpr int kSendBoundMs = 10000;
// After the end: turns that find nothing before the last bytes count as read,
// and the most the reading may take when something keeps writing.
constexpr int kQuietTurnsAfterEnd = 5;
constexpr int kAfterEndBoundMs = 500;

// This process's environment with `changes` made in turn.
std::vector<std::string> ChildEnvironment(
    const std::vector<std::pair<std::string, std::string>>& changes) {
  std::vector<std::string> env;
  for (char** entry = environ; *entry; ++entry) env.emplace_back(*entry);
  auto named = [](const std::string& name) {
    return [prefix = name + "="](const std::string& entry) { return entry.rfind(prefix, 0) == 0; };
  };
  for (const auto& [name, value] : changes) {
    std::erase_if(env, named(name));
    if (!value.empty()) env.push_back(name + "=" + value);
  }
  if (std::none_of(env.begin(), env.end(), named("TERM"))) env.push_back("TERM=xterm");
  return env;
}

std::vector<char*> Pointers(std::vector<std::string>& strings) {
  std::vector<char*> pointers;
  for (std::string& s : strings) pointers.push_back(s.data());
  pointers.push_back(nullptr);
  return pointers;
}

void CloseRange(unsigned first, unsigned last) {
  if (first > last || close_range(first, last, 0) == 0) return;
  for (unsigned fd = first; fd <= last && fd < 1024; ++fd) close(static_cast<int>(fd));
}

// Everything from 3 up but `keep` (sorted) is closed, as a BBS would start a door.
void CloseAllBut(const std::vector<int>& keep) {
  unsigned from = 3;
  for (int fd : keep) {
    if (fd < static_cast<int>(from)) continue;
    CloseRange(from, static_cast<unsigned>(fd) - 1);
    from = static_cast<unsigned>(fd) + 1;
  }
  CloseRange(from, ~0U);
}

// In the forked child: only calls that are safe after a fork, as the test
// program may have threads.
[[noreturn]] void BecomeProgram(const PtyProgramOptions& options, int slave, int err_pipe,
                                const std::vector<int>& keep, char* const argv[],
                                char* const envp[]) {
  setsid();
  int in = slave, out = slave, err = slave;
  if (options.operator_terminal) {
    if (options.controlling) ioctl(slave, TIOCSCTTY, 0);
  } else {
    int null_fd = -1;
    auto or_null = [&](int fd) {
      if (fd >= 0) return fd;
      if (null_fd < 0) null_fd = open("/dev/null", O_RDWR);
      return null_fd;
    };
    in = or_null(options.stdin_fd);
    out = or_null(options.stdout_fd);
    err = or_null(options.stderr_fd);
  }
  if (err_pipe >= 0) err = err_pipe;
  dup2(in, 0);
  dup2(out, 1);
  dup2(err, 2);
  for (int fd : keep) {
    int flags = fcntl(fd, F_GETFD);
    if (flags >= 0) fcntl(fd, F_SETFD, flags & ~FD_CLOEXEC);
  }
  CloseAllBut(keep);
  signal(SIGPIPE, SIG_DFL);
  signal(SIGHUP, SIG_DFL);
  signal(SIGTERM, SIG_DFL);
  if (!options.cwd.empty() && chdir(options.cwd.c_str()) != 0) _exit(126);
  execve(options.path.c_str(), argv, envp);
  _exit(127);
}

}  // namespace

PtyProgram::PtyProgram(PtyProgramOptions options)
    : options_(std::move(options)), op_screen_(options_.rows, options_.cols) {
  op_screen_.AnswerPaletteQueries(options_.answer_palette);
  // All the child needs is made here: after the fork it may not allocate.
  std::vector<std::string> args{options_.name.empty() ? options_.path : options_.name};
  args.insert(args.end(), options_.args.begin(), options_.args.end());
  std::vector<std::string> env = ChildEnvironment(options_.env);
  std::vector<char*> argv = Pointers(args);
  std::vector<char*> envp = Pointers(env);
  std::vector<int> keep = options_.keep_fds;
  std::sort(keep.begin(), keep.end());
  keep.erase(std::unique(keep.begin(), keep.end()), keep.end());

  Pty op;
  if (options_.operator_terminal) op = OpenPty(options_.rows, options_.cols);
  int err_pipe[2] = {-1, -1};
  if (options_.stderr_to_pipe && pipe2(err_pipe, O_CLOEXEC) != 0) {
    for (int fd : {op.master, op.slave})
      if (fd >= 0) close(fd);
    throw std::runtime_error("pipe failed");
  }
  pid_ = fork();
  if (pid_ == 0) BecomeProgram(options_, op.slave, err_pipe[1], keep, argv.data(), envp.data());
  if (err_pipe[1] >= 0) close(err_pipe[1]);
  err_ = err_pipe[0];
  if (err_ >= 0) fcntl(err_, F_SETFL, fcntl(err_, F_GETFL) | O_NONBLOCK);
  op_master_ = op.master;
  if (options_.hold_slave) {
    op_slave_ = op.slave;
  } else if (op.slave >= 0) {
    close(op.slave);
  }
  if (pid_ < 0) {
    for (int fd : {op_master_, op_slave_, err_})
      if (fd >= 0) close(fd);
    throw std::runtime_error("fork failed");
  }
  if (op_master_ >= 0) fcntl(op_master_, F_SETFL, fcntl(op_master_, F_GETFL) | O_NONBLOCK);
}

PtyProgram::~PtyProgram() {
  if (!exited_ && pid_ > 0) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
    exited_ = true;
  }
  for (int* fd : {&op_master_, &op_slave_, &caller_fd_, &caller_slave_, &err_}) {
    if (*fd >= 0) close(*fd);
    *fd = -1;
  }
}

bool PtyProgram::SendOperator(const std::string& bytes) {
  return Send(op_master_, bytes);
}

void PtyProgram::AttachCaller(Pty& pty) {
  // The slave stays open here too, so the line does not hang up while the program
  // opens and closes it; CloseCaller hangs up.
  caller_fd_ = pty.master;
  caller_slave_ = pty.slave;
  pty.master = -1;
  pty.slave = -1;
  caller_screen_ = std::make_unique<VtScreen>();
}

void PtyProgram::AttachCallerFd(int fd) {
  caller_fd_ = fd;
  caller_screen_ = std::make_unique<VtScreen>();
}

bool PtyProgram::SendCaller(const std::string& bytes) {
  return Send(caller_fd_, bytes);
}

bool PtyProgram::Send(int fd, const std::string& bytes) {
  size_t sent = 0;
  for (int64_t give_up = NowMs() + kSendBoundMs; sent < bytes.size();) {
    if (fd < 0) return false;
    ssize_t n = write(fd, bytes.data() + sent, bytes.size() - sent);
    if (n > 0) {
      sent += static_cast<size_t>(n);
    } else if (n < 0 && errno == EAGAIN && NowMs() < give_up) {
      // Full: the program may be waiting for its output to be read first.
      pollfd p{fd, POLLOUT, 0};
      poll(&p, 1, kTurnMs);
    } else if (n == 0 || errno != EINTR) {
      return false;  // the program may have gone; the test looks at its exit
    }
  }
  return true;
}

bool PtyProgram::Take(int& fd, VtScreen& screen, short revents) {
  char buf[8192];
  ssize_t n = read(fd, buf, std::min(sizeof buf, options_.read_chunk));
  if (n > 0) {
    screen.Feed(std::string(buf, static_cast<size_t>(n)));
    if (&screen == &op_screen_ && !probe_answered_ &&
        screen.Raw().find("\x1b]4;0;?") != std::string::npos) {
      probe_answered_ = true;
      // The keys go ahead of the answers, which the emulator has queued.
      if (!options_.typed_during_probe.empty()) Send(fd, options_.typed_during_probe);
    }
    std::string replies = screen.TakeReplies();
    if (!replies.empty()) Send(fd, replies);
    return true;
  }
  if (n < 0 && (errno == EAGAIN || errno == EINTR)) return false;
  // The other side is gone; stop reading it but keep what it showed.
  if (n == 0 || errno == EIO || (revents & POLLHUP)) {
    close(fd);
    fd = -1;
  }
  return false;
}

bool PtyProgram::ReadAvailable(int timeoutMs) {
  pollfd fds[2];
  int* owners[2];
  VtScreen* screens[2];
  nfds_t count = 0;
  if (op_master_ >= 0) {
    fds[count] = pollfd{op_master_, POLLIN, 0};
    owners[count] = &op_master_;
    screens[count++] = &op_screen_;
  }
  if (caller_fd_ >= 0) {
    fds[count] = pollfd{caller_fd_, POLLIN, 0};
    owners[count] = &caller_fd_;
    screens[count++] = caller_screen_.get();
  }
  if (count == 0) {
    if (timeoutMs > 0) usleep(static_cast<useconds_t>(timeoutMs) * 1000);
    return false;
  }
  if (poll(fds, count, timeoutMs) <= 0) return false;
  bool any = false;
  for (nfds_t i = 0; i < count; ++i) {
    if (!(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
    any = Take(*owners[i], *screens[i], fds[i].revents) || any;
  }
  return any;
}

void PtyProgram::CheckChild() {
  if (exited_) return;
  int status = 0;
  if (waitpid(pid_, &status, WNOHANG) == pid_) {
    exited_ = true;
    exit_code_ = EndCode(status);
  }
}

void PtyProgram::Pump(int ms) {
  int64_t end = NowMs() + ms;
  do {
    int64_t left = end - NowMs();
    ReadAvailable(static_cast<int>(std::clamp<int64_t>(left, 0, kTurnMs)));
    CheckChild();
  } while (NowMs() < end);
}

bool PtyProgram::WaitUntil(const std::function<bool()>& done, int timeoutMs) {
  int64_t end = NowMs() + timeoutMs;
  while (!done()) {
    if (NowMs() >= end) return false;
    ReadAvailable(kTurnMs);
    CheckChild();
    if (exited_ && op_master_ < 0 && caller_fd_ < 0) return done();
  }
  return true;
}

bool PtyProgram::WaitForText(VtScreen& screen, const std::string& text, int timeoutMs) {
  return WaitUntil([&] { return screen.Contains(text); }, timeoutMs);
}

bool PtyProgram::WaitForRaw(const std::string& text, int timeoutMs) {
  return WaitUntil([&] { return op_screen_.Raw().find(text) != std::string::npos; }, timeoutMs);
}

int PtyProgram::WaitExit(int timeoutMs) {
  int64_t end = NowMs() + timeoutMs;
  while (!exited_) {
    if (NowMs() >= end) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
      exited_ = true;
      exit_code_ = -1;
      return -1;
    }
    ReadAvailable(kTurnMs);
    CheckChild();
  }
  // Whatever the program wrote last.
  int64_t give_up = NowMs() + kAfterEndBoundMs;
  for (int quiet = 0;
       quiet < kQuietTurnsAfterEnd && (op_master_ >= 0 || caller_fd_ >= 0) && NowMs() < give_up;)
    quiet = ReadAvailable(10) ? 0 : quiet + 1;
  return exit_code_;
}

void PtyProgram::Signal(int sig) {
  if (!exited_) kill(pid_, sig);
}

void PtyProgram::Resize(int rows, int cols) {
  op_screen_.Resize(rows, cols);
  winsize ws{};
  ws.ws_row = static_cast<unsigned short>(rows);
  ws.ws_col = static_cast<unsigned short>(cols);
  if (op_master_ >= 0) ioctl(op_master_, TIOCSWINSZ, &ws);
}

void PtyProgram::CloseOperator() {
  if (op_master_ >= 0) close(op_master_);
  op_master_ = -1;
}

void PtyProgram::CloseCaller() {
  if (caller_fd_ >= 0) close(caller_fd_);
  caller_fd_ = -1;
  if (caller_slave_ >= 0) close(caller_slave_);
  caller_slave_ = -1;
}

std::string PtyProgram::StderrText() {
  std::string out;
  char buf[512];
  if (err_ < 0) return out;
  for (ssize_t n; (n = read(err_, buf, sizeof buf)) > 0;) out.append(buf, static_cast<size_t>(n));
  return out;
}

termios PtyProgram::Modes() const {
  termios modes{};
  if (op_slave_ >= 0) tcgetattr(op_slave_, &modes);
  return modes;
}

}  // namespace platform_test
