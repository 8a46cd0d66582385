#include "platform/process/waits.h"

#include "platform/process/clock.h"
#include "platform/process/event_loop.h"
#include "platform/process/process_exit.h"

namespace platform {

void BeforeWait() {
  RunBeforeWaitSteps();
}

void Delay(Milliseconds pause) {
  Clock& clock = TheClock();
  int64_t end = clock.MonotonicMs() + pause.value;
  for (;;) {
    int64_t left = end - clock.MonotonicMs();
    // After a hang-up nobody waits for the pause to end.
    WaitOnce(Milliseconds(HangupReceived() || left < 0 ? 0 : static_cast<int>(left)),
             WaitFor::kPause);
    if (HangupReceived() || clock.MonotonicMs() >= end) return;
  }
}

}  // namespace platform
