#include "platform/terminal/bios.h"

#include <sched.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cstdlib>

#include "platform/screen/screen_cells.h"
#include "platform/terminal/operator_terminal.h"

namespace platform {

uint8_t VideoMode() {
  const char* no_color = getenv("NO_COLOR");
  return (no_color && *no_color) ? 7 : 3;
}

void SetCursorShape(uint8_t start, uint8_t end) {
  VideoMemory().cursor_start = start;
  VideoMemory().cursor_end = end;
}

uint8_t ExtendedShiftState() {
  // TIOCLINUX subcode 6 reads the shift state, only on the Linux virtual console.
  char request = 6;
  int terminal = OperatorTerminalFd();
  if (terminal < 0 || ioctl(terminal, TIOCLINUX, &request) != 0) return 0;
  // KG_SHIFTR is bit 5 of the kernel's modifier mask.
  return (request & (1 << 5)) ? 0x01 : 0x00;
}

uint8_t DosMajorVersion() {
  return 5;
}
uint8_t DesqviewCheck() {
  return 0xFF;
}
void DesqviewSetApiLevel() {}
void DesqviewReleaseSlice() {
  sched_yield();
}
uint8_t WindowsCheck() {
  return 0x00;
}
void WindowsReleaseSlice() {
  sched_yield();
}

}  // namespace platform
