#pragma once
// A test program run again as a child on a pseudo-terminal of its own, to play
// one named body in a fresh process (the display and the hang-up checks take the
// whole process's terminal). The parent reads the pty into a terminal emulator
// that answers the device attributes.
#include <sys/types.h>
#include <termios.h>

#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "support/vterm_view.h"

namespace platform_test {

using ChildBody = void (*)();

// In the child: the body it was started for. In the test program itself: nullptr.
// A name not among `bodies` ends the child with 99.
ChildBody BodyOfThisChild(const std::map<std::string, ChildBody>& bodies);

struct PtyChildOptions {
  std::string body;
  int rows = 25;
  int columns = 80;
  bool controlling = true;  // the pty is the child's controlling terminal
  bool stderr_to_pipe = false;
  bool answer_palette = false;     // answer the colour query as xterm does
  std::string typed_during_probe;  // keys that arrive between the query and its answer
  size_t read_chunk = 8192;        // the most one Pump takes
  std::vector<std::pair<std::string, std::string>> env;
};

class PtyChild {
 public:
  // Runs the body with TERM=xterm, NO_COLOR unset, then `env`.
  explicit PtyChild(PtyChildOptions options);
  ~PtyChild();
  PtyChild(const PtyChild&) = delete;
  PtyChild& operator=(const PtyChild&) = delete;

  VtermView& Screen() { return vt_; }
  const std::string& Raw() const { return raw_; }
  void Send(const std::string& bytes);
  pid_t Pid() const { return pid_; }
  void Resize(int rows, int columns);
  // Takes the terminal away: the master side closes.
  void CloseTerminal();

  // Reads one chunk of what the child sends, waiting up to `ms` for it.
  void Pump(int ms);
  // Reads everything that comes for `ms`.
  void PumpFor(int ms);
  bool WaitUntil(const std::function<bool()>& done, int timeoutMs = 5000);
  bool WaitForRaw(const std::string& text);
  // The exit code, 128 + the signal when killed by one, -1 when still running.
  int WaitExit(int timeoutMs = 5000);
  // What the child wrote to the pipe so far (all of it once it has ended).
  std::string StderrText();
  termios Modes() const;

 private:
  PtyChildOptions options_;
  VtermView vt_;
  int master_ = -1;
  int slave_ = -1;
  int err_ = -1;
  pid_t pid_ = -1;
  bool exited_ = false;
  bool probe_answered_ = false;
  std::string raw_;
};

}  // namespace platform_test
