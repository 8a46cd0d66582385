#include "platform/line/input_wait.h"

#include <poll.h>

#include "platform/line/serial_standin.h"
#include "platform/process/clock.h"
#include "platform/process/process_exit.h"
#include "platform/process/waits.h"
#include "platform/terminal/screen_watch.h"
#include "platform/terminal/terminal_keyboard.h"

namespace platform {

void WaitForInput(int maxMs) {
  BeforeWait();
  pollfd fds[2 + kWatchPollFds];
  int count = 0;
  int keyboard = LocalKeyboard().PollFd();
  if (keyboard >= 0) fds[count++] = pollfd{keyboard, POLLIN, 0};
  int line = Fossil().PollFd();
  if (line >= 0 && line != keyboard) fds[count++] = pollfd{line, POLLIN, 0};
  int own = count;
  // Watchers are served in this same wait, so an unwatched node wakes no more often.
  count += AddWatchPollFds(fds + count, kWatchPollFds);
  int pending = LocalKeyboard().PendingTimeoutMs();
  if (pending >= 0 && pending < maxMs) maxMs = pending;
  int watch = WatchWaitMs();
  if (watch >= 0 && watch < maxMs) maxMs = watch;
  // Bytes a status call already read would not wake the poll.
  if (Fossil().InputBuffered()) maxMs = 0;
  CheckTerminate();
  if (TheClock().Poll(fds, count, maxMs) > 0) ServeWatchers(fds + own, count - own);
  CheckTerminate();
}

}  // namespace platform
