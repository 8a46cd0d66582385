#include "platform/process/waits.h"

#include "platform/process/clock.h"
#include "platform/process/process_exit.h"
#include "platform/process/process_state.h"

namespace platform {

void AddBeforeWaitHook(std::function<void()> hook) {
  TheProcess().wait_hooks.push_back(std::move(hook));
}

void BeforeWait() {
  for (auto& hook : TheProcess().wait_hooks) hook();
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
