#include "platform/waits.h"

#include <vector>

#include "platform/clock.h"
#include "platform/keyboard.h"
#include "platform/process_exit.h"
#include "platform/serial_driver.h"

namespace platform {
namespace {

std::vector<std::function<void()>>& Hooks() {
  static std::vector<std::function<void()>> hooks;
  return hooks;
}

}  // namespace

void AddBeforeWaitHook(std::function<void()> hook) {
  Hooks().push_back(std::move(hook));
}

void BeforeWait() {
  for (auto& hook : Hooks()) hook();
}

void Delay(int ms) {
  BeforeWait();
  Clock& clock = TheClock();
  int64_t end = clock.MonotonicMs() + ms;
  for (int64_t left = ms; left > 0; left = end - clock.MonotonicMs()) {
    CheckTerminate();
    clock.SleepMs(static_cast<int>(left));
  }
  CheckTerminate();
}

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
