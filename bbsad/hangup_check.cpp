#include "bbsad/hangup_check.h"

#include "bbsad/ad_state.h"
#include "platform/process/process_exit.h"
#include "platform/terminal/terminal_display.h"
#include "platform/terminal/terminal_keyboard.h"

namespace bbsad {
void WatchForHangup() {
  Ad().hadTerminal = !platform::DisplayHeadless();
}

void EndIfHungUp() {
  if (platform::HangupReceived()) platform::EndProcess(kHangupExitCode);
  if (!Ad().hadTerminal) return;
  // A terminal that is not the controlling one sends no SIGHUP; a read finds
  // out that it has gone (the keys it brings stay queued).
  platform::LocalKeyboard().KeyPressed();
  if (platform::DisplayHeadless()) platform::EndProcess(kHangupExitCode);
}

}  // namespace bbsad
