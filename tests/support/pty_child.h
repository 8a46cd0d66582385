#pragma once
// A test program run again as a child on a pseudo-terminal of its own, to play
// one named body in a fresh process (the display and the hang-up checks take the
// whole process's terminal). The parent reads the pty into a terminal emulator
// that answers the device attributes.
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "support/pty_program.h"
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
  size_t read_chunk = 8192;        // the most one read takes
  // Set in turn after those; an empty value removes the variable.
  std::vector<std::pair<std::string, std::string>> env;
};

// The runner with the child's names; WaitExit kills a child that outlives it.
class PtyChild : private PtyProgram {
 public:
  // Runs the body with TERM=xterm, NO_COLOR unset, then `env`.
  explicit PtyChild(PtyChildOptions options);

  VtermView& Screen() { return Operator(); }
  const std::string& Raw() { return Operator().Raw(); }
  void Send(const std::string& bytes);
  // Takes the terminal away: the master side closes.
  void CloseTerminal() { CloseOperator(); }
  // Reads everything that comes for `ms`.
  void PumpFor(int ms) { Pump(ms); }
  using PtyProgram::Modes;
  using PtyProgram::Pid;
  using PtyProgram::Resize;
  using PtyProgram::StderrText;
  using PtyProgram::WaitExit;
  using PtyProgram::WaitForRaw;
  using PtyProgram::WaitUntil;
};

}  // namespace platform_test
