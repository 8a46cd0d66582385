#include "platform/line/input_wait.h"

#include <poll.h>

#include "platform/line/serial_driver.h"
#include "platform/process/clock.h"
#include "platform/process/process_exit.h"
#include "platform/process/waits.h"
#include "platform/terminal/keyboard.h"

namespace platform {

void WaitForInput(int maxMs) {
  BeforeWait();
  pollfd fds[2];
  int count = 0;
  int keyboard = LocalKeyboard().PollFd();
  if (keyboard >= 0) fds[count++] = pollfd{keyboard, POLLIN, 0};
  int line = Fossil().PollFd();
  if (line >= 0 && line != keyboard) fds[count++] = pollfd{line, POLLIN, 0};
  int pending = LocalKeyboard().PendingTimeoutMs();
  if (pending >= 0 && pending < maxMs) maxMs = pending;
  // Bytes a status call already read would not wake the poll.
  if (Fossil().InputBuffered()) maxMs = 0;
  CheckTerminate();
  TheClock().Poll(fds, count, maxMs);
  CheckTerminate();
}

}  // namespace platform
