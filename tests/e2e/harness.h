#pragma once
// End-to-end harness: runs a real program on pseudo-terminals and keeps a terminal
// emulator (libvterm) as each screen, so tests read what a person would see.
#include <sys/types.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "support/pty.h"
#include "support/temp_dir.h"
#include "support/vterm_view.h"

namespace e2e {

// The emulated terminal of one screen, plus all bytes it was fed and the way a
// person reads colours: bold shows bright, the default colours are grey on black.
class VtScreen : public platform_test::VtermView {
 public:
  explicit VtScreen(int rows = 25, int cols = 80) : VtermView(rows, cols), rows_(rows) {}

  void Feed(const std::string& bytes) {
    raw_ += bytes;
    VtermView::Feed(bytes);
  }
  const std::string& Raw() const { return raw_; }
  // All rows joined by '\n'.
  std::string Text() const;
  bool Contains(const std::string& text) const { return Text().find(text) != std::string::npos; }
  // PC colour index; -1 for a 24-bit colour.
  int Fg(int col, int row) const;
  int Bg(int col, int row) const;
  int CursorCol() const { return CursorColumn(); }

 private:
  int rows_;
  std::string raw_;
};

using platform_test::OpenPty;
using platform_test::Pty;

struct ProgramOptions {
  std::string path;
  std::vector<std::string> args;
  std::string cwd;
  // Added to the environment; an empty value removes the variable.
  std::vector<std::pair<std::string, std::string>> env;
  // A pty as controlling terminal and as standard input, output and error.
  bool operator_terminal = true;
  int rows = 25;
  int cols = 80;
  // The operator's terminal answers colour queries (it can be re-programmed).
  bool answer_palette = false;
  // Descriptors the child keeps at the same numbers.
  std::vector<int> keep_fds;
  // Without an operator terminal: descriptors for standard input and output (-1: /dev/null).
  int stdin_fd = -1;
  int stdout_fd = -1;
  int stderr_fd = -1;
};

class Program {
 public:
  explicit Program(ProgramOptions options);
  ~Program();
  Program(const Program&) = delete;
  Program& operator=(const Program&) = delete;

  VtScreen& Operator() { return op_screen_; }
  VtScreen& Caller() { return *caller_screen_; }
  void SendOperator(const std::string& bytes);
  // Feeds Caller() from this pty's master; the harness takes over the master.
  void AttachCaller(Pty& pty);
  // Feeds Caller() from any descriptor (a socket); writes go to the same descriptor.
  void AttachCallerFd(int fd);
  void SendCaller(const std::string& bytes);
  int CallerFd() const { return caller_fd_; }

  void Pump(int ms);
  bool WaitUntil(const std::function<bool()>& done, int timeoutMs);
  bool WaitForText(VtScreen& screen, const std::string& text, int timeoutMs);
  // The exit code, 128 + signal when killed by one, -1 after a timeout (then killed).
  int WaitExit(int timeoutMs);
  bool Exited() const { return exited_; }
  pid_t Pid() const { return pid_; }
  void Signal(int sig);
  void CloseOperator();
  void CloseCaller();

 private:
  void ReadAvailable(int timeoutMs);
  void CheckChild();

  pid_t pid_ = -1;
  int op_master_ = -1;
  int caller_fd_ = -1;
  int caller_slave_ = -1;
  VtScreen op_screen_;
  std::unique_ptr<VtScreen> caller_screen_;
  bool exited_ = false;
  int exit_code_ = -1;
};

using platform_test::TempDir;

// Environment that runs a program on a clock factor times as fast (faketime);
// empty when faketime is not installed.
std::vector<std::pair<std::string, std::string>> FasterClock(int factor);

using platform_test::FileExists;
using platform_test::ReadFile;
using platform_test::WriteFile;

// The number after `field` ("VmRSS:", "voluntary_ctxt_switches:") in the
// process's /proc status; -1 when the process or the field is not there.
long ProcStatusNumber(pid_t pid, const std::string& field);

}  // namespace e2e
