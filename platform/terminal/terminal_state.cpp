#include "platform/terminal/terminal_state.h"

#include <fcntl.h>
#include <unistd.h>

#include "platform/screen/screen_state.h"
#include "platform/terminal/screen_watch.h"
#include "platform/terminal/terminal_display.h"

namespace platform {
namespace {

// Rebuilt in place, so what holds a reference to a part of it stays valid.
std::optional<TerminalState>& Storage() {
  static std::optional<TerminalState> state;
  return state;
}

void CloseDescriptors(TerminalState& s) {
  if (s.device.fd >= 0) {
    if (s.device.raw) tcsetattr(s.device.fd, TCSANOW, &s.device.saved);
    close(s.device.fd);
  }
  if (s.watch.listen_fd >= 0) close(s.watch.listen_fd);
  for (Watcher& w : s.watch.watchers)
    if (w.fd >= 0) close(w.fd);
}

}  // namespace

TerminalState& TheTerminal() {
  std::optional<TerminalState>& state = Storage();
  if (!state) state.emplace();
  return *state;
}

void ResetTerminalForTests() {
  CloseDescriptors(TheTerminal());
  Storage().emplace();
  ResetScreenForTests();
  int fd = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (fd >= 0) {
    ExcludeTerminalFromDisplay(fd);
    close(fd);
  }
  StartDisplay();
  TreatScreenAsSeen(true);
}

}  // namespace platform
