#include "platform/terminal/line_echo.h"

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <string>
#include <string_view>

#include "platform/screen/cp437.h"
#include "platform/screen/local_console.h"
#include "platform/terminal/operator_terminal.h"
#include "platform/terminal/terminal_state.h"

namespace platform {
namespace {

LineEchoState& State() {
  return TheTerminal().echo;
}

bool Headless() {
  return OperatorTerminalFd() < 0;
}

// What a console code looks like as text. The bell is rung by its own handler.
std::string LineModeText(uint8_t code) {
  if (code == 7) return "";
  if (code == 8 || code == 10 || code == 13) return std::string(1, static_cast<char>(code));
  return std::string(Cp437Utf8(code));
}

// A cooked terminal turns LF into CR LF itself; the console's own CR before it
// would reach the terminal twice ("\r\r\n"), so a CR waits to see what follows.
bool TerminalAddsReturn() {
  termios t{};
  int fd = OperatorTerminalFd();
  return fd >= 0 && tcgetattr(fd, &t) == 0 && (t.c_oflag & OPOST) && (t.c_oflag & ONLCR);
}

void EchoLine(uint8_t code) {
  LineEchoState& s = State();
  std::string text = LineModeText(code);
  if (text.empty()) return;
  if (!Headless()) {
    if (code == 10 && s.cr_pending) {
      s.cr_pending = false;
    } else {
      SendPendingReturn();
    }
    if (code == 13 && TerminalAddsReturn()) {
      s.cr_pending = true;
    } else {
      WriteOperatorTerminal(text);
    }
  }
  if (s.stderr_apart && code != 13) WriteStderr(text);
}

// Standard error gets the lines too, unless they would show twice (it is the
// operator's terminal) or reach the caller (it is the caller's line).
bool LookAtStderr() {
  if (fcntl(STDERR_FILENO, F_GETFD) < 0) return false;
  if (IsExcludedDevice(STDERR_FILENO)) return false;
  return !IsOperatorTerminal(STDERR_FILENO);
}

}  // namespace

void StartLineEcho() {
  State().stderr_apart = LookAtStderr();
  Console().SetLineEcho(EchoLine);
}

void EndLineEcho() {
  SendPendingReturn();
  Console().SetLineEcho(nullptr);
}

void SendPendingReturn() {
  LineEchoState& s = State();
  if (!s.cr_pending) return;
  s.cr_pending = false;
  if (!Headless()) WriteOperatorTerminal("\r");
}

void WriteStderr(std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = write(STDERR_FILENO, bytes.data(), bytes.size());
    if (n <= 0) return;  // nobody reads it: nothing to be done
    bytes.remove_prefix(static_cast<size_t>(n));
  }
}

bool StderrApart() {
  return State().stderr_apart;
}

void RecheckStderr() {
  State().stderr_apart = LookAtStderr();
}

}  // namespace platform
