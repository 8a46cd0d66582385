#pragma once
// End-to-end harness: runs a real program on pseudo-terminals and keeps a terminal
// emulator (libvterm) as each screen, so tests read what a person would see.
#include <sys/types.h>
#include <vterm.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace e2e {

class VtScreen {
 public:
  explicit VtScreen(int rows = 25, int cols = 80);
  ~VtScreen();
  VtScreen(const VtScreen&) = delete;
  VtScreen& operator=(const VtScreen&) = delete;

  void Feed(const std::string& bytes);
  const std::string& Raw() const { return raw_; }
  // Bytes the terminal answers (device attributes and the like), taken once.
  std::string TakeReplies();

  // Rows and columns count from 1. RowText is UTF-8, the full width.
  std::string RowText(int row) const;
  std::string Text() const;
  bool Contains(const std::string& text) const;
  uint32_t CharAt(int col, int row) const;
  // PC colour index (bold turns 0-7 into 8-15); -1 for the default or a 24-bit colour.
  int Fg(int col, int row) const;
  int Bg(int col, int row) const;
  bool Blink(int col, int row) const;
  bool Reverse(int col, int row) const;
  // 24-bit colour of the cell's foreground as the terminal would show it (0xRRGGBB).
  uint32_t FgRgb(int col, int row) const;
  int CursorCol() const;
  int CursorRow() const;
  bool CursorVisible() const { return cursor_visible_; }
  // Operating system commands seen (palette changes), each without ESC ] and BEL.
  const std::vector<std::string>& Oscs() const { return oscs_; }
  int Rows() const { return rows_; }
  int Cols() const { return cols_; }

 private:
  VTermScreenCell Cell(int col, int row) const;
  static int OnTermProp(VTermProp prop, VTermValue* val, void* user);
  static int OnOsc(const char* command, size_t length, void* user);
  static void OnOutput(const char* bytes, size_t length, void* user);

  int rows_;
  int cols_;
  VTerm* vt_;
  VTermScreen* screen_;
  std::string raw_;
  std::string replies_;
  bool cursor_visible_ = true;
  std::vector<std::string> oscs_;
};

struct Pty {
  int master = -1;
  int slave = -1;
  std::string slaveName;
};
Pty OpenPty(int rows = 25, int cols = 80);

struct ProgramOptions {
  std::string path;
  std::vector<std::string> args;
  std::string cwd;
  // Added to the environment; an empty value removes the variable.
  std::vector<std::pair<std::string, std::string>> env;
  // A pty as controlling terminal and as standard input, output and error.
  bool operatorTerminal = true;
  int rows = 25;
  int cols = 80;
  // Descriptors the child keeps at the same numbers.
  std::vector<int> keepFds;
  // Without an operator terminal: descriptors for standard input and output (-1: /dev/null).
  int stdinFd = -1;
  int stdoutFd = -1;
  int stderrFd = -1;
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

class TempDir {
 public:
  TempDir();
  ~TempDir();
  const std::string& Path() const { return path_; }
  std::string File(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

void WriteFile(const std::string& path, const std::string& bytes);
std::string ReadFile(const std::string& path);
bool FileExists(const std::string& path);

}  // namespace e2e
