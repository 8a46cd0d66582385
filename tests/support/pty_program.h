#pragma once
// A program run on a pseudo-terminal (or on given descriptors), its output fed
// into an emulated screen whose replies go back, as a terminal would answer. A
// second descriptor, the caller's line, may feed a second screen. Everything is
// read in turns of at most 20 ms, so a test waits on what a person would see.
#include <sys/types.h>
#include <termios.h>

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "support/pty.h"
#include "support/vt_screen.h"

namespace platform_test {

struct PtyProgramOptions {
  std::string path;
  std::vector<std::string> args;
  std::string name;  // argv[0]; the path when empty
  std::string cwd;
  // Added to the environment in turn; an empty value removes the variable.
  // TERM is xterm unless set.
  std::vector<std::pair<std::string, std::string>> env;
  // A pty as standard input, output and error.
  bool operator_terminal = true;
  bool controlling = true;  // ... and as the controlling terminal
  // The slave stays open here too: the pty does not hang up when the program
  // ends, and Modes() still reads it.
  bool hold_slave = false;
  int rows = 25;
  int cols = 80;
  // The operator's terminal answers colour queries (it can be re-programmed).
  bool answer_palette = false;
  // Keys that arrive between the first colour query and its answer.
  std::string typed_during_probe;
  size_t read_chunk = 8192;  // the most one read takes
  // Descriptors the child keeps at the same numbers.
  std::vector<int> keep_fds;
  // Without an operator terminal: descriptors for standard input, output and
  // error (-1: /dev/null).
  int stdin_fd = -1;
  int stdout_fd = -1;
  int stderr_fd = -1;
  bool stderr_to_pipe = false;  // read by StderrText()
};

class PtyProgram {
 public:
  explicit PtyProgram(PtyProgramOptions options);
  ~PtyProgram();  // kills the program if it still runs
  PtyProgram(const PtyProgram&) = delete;
  PtyProgram& operator=(const PtyProgram&) = delete;

  VtScreen& Operator() { return op_screen_; }
  VtScreen& Caller() { return *caller_screen_; }
  // Writes all of it, waiting while the terminal is full; false when it could
  // not (the program gone, or not reading for 10 s).
  bool SendOperator(const std::string& bytes);
  // Feeds Caller() from this pty's master; the runner takes over both ends.
  void AttachCaller(Pty& pty);
  // Feeds Caller() from any descriptor (a socket), taken over; writes go to the
  // same descriptor, which is left blocking or not as it was.
  void AttachCallerFd(int fd);
  bool SendCaller(const std::string& bytes);
  int CallerFd() const { return caller_fd_; }
  // The operator terminal's master, for a reader of its own (a terminal of a
  // given speed); the runner reads it again only in WaitExit, for what is left.
  int OperatorFd() const { return op_master_; }

  // Reads everything that comes for `ms`.
  void Pump(int ms);
  bool WaitUntil(const std::function<bool()>& done, int timeoutMs = 5000);
  bool WaitForText(VtScreen& screen, const std::string& text, int timeoutMs = 5000);
  bool WaitForRaw(const std::string& text, int timeoutMs = 5000);
  // The exit code, 128 + signal when killed by one, -1 after a timeout (then killed).
  int WaitExit(int timeoutMs = 5000);
  bool Exited() const { return exited_; }
  pid_t Pid() const { return pid_; }
  void Signal(int sig);
  void Resize(int rows, int cols);
  // Takes the terminal away: the master side closes.
  void CloseOperator();
  void CloseCaller();
  // What the program wrote to the pipe so far (all of it once it has ended).
  std::string StderrText();
  // The operator terminal's modes as the program left them (with hold_slave).
  termios Modes() const;

 private:
  // One turn: waits up to `timeoutMs`, takes one read from each descriptor that
  // has something; true when any had.
  bool ReadAvailable(int timeoutMs);
  bool Take(int& fd, VtScreen& screen, short revents);
  bool Send(int fd, const std::string& bytes);
  void CheckChild();

  PtyProgramOptions options_;
  pid_t pid_ = -1;
  int op_master_ = -1;
  int op_slave_ = -1;
  int caller_fd_ = -1;
  int caller_slave_ = -1;
  int err_ = -1;
  VtScreen op_screen_;
  std::unique_ptr<VtScreen> caller_screen_;
  bool probe_answered_ = false;
  bool exited_ = false;
  int exit_code_ = -1;
};

}  // namespace platform_test
