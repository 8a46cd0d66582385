#include "platform/process/waits.h"

#include <vector>

#include "platform/process/clock.h"
#include "platform/process/process_exit.h"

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

}  // namespace platform
