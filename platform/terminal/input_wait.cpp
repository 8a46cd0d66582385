#include "platform/terminal/input_wait.h"

#include "platform/process/event_loop.h"
#include "platform/terminal/terminal_keyboard.h"

namespace platform {

void AddKeyboardToLoop() {
  SetWaitSource("keyboard", {.descriptors =
                                 [](pollfd* fds, int room, WaitFor purpose) {
                                   LocalKeyboard().SetQuietAtWait(false);
                                   int fd = LocalKeyboard().PollFd();
                                   if (purpose != WaitFor::kInput || fd < 0 || room < 1) return 0;
                                   fds[0] = pollfd{fd, POLLIN, 0};
                                   return 1;
                                 },
                             .ready =
                                 [](const pollfd* fds, int count) {
                                   if (count == 1)
                                     LocalKeyboard().SetQuietAtWait(fds[0].revents == 0);
                                 },
                             // A held-back ESC is given out when its time is up.
                             .due_in =
                                 [](WaitFor purpose) {
                                   return purpose == WaitFor::kInput
                                              ? LocalKeyboard().PendingTimeout()
                                              : kNoTimeLimit;
                                 }});
}

void WaitForInput(Milliseconds maxWait) {
  AddKeyboardToLoop();
  WaitOnce(maxWait, WaitFor::kInput);
}

}  // namespace platform
