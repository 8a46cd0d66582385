#pragma once
// Every wait of the programs goes through here, so that what a person or the
// caller could look at is sent out first (the display, the line's queue).
#include <functional>

namespace platform {

void AddBeforeWaitHook(std::function<void()> hook);
// Renders the display and drains the line's queue.
void BeforeWait();
// A pause in milliseconds; SIGTERM ends the process at its end.
void Delay(int ms);

}  // namespace platform
