#include "bbsad/hangup_check.h"

#include "platform/process/process_exit.h"
#include "platform/terminal/terminal_display.h"
#include "platform/terminal/terminal_keyboard.h"

namespace bbsad {
namespace {

bool had_terminal = false;

}  // namespace

void WatchForHangup() {
  had_terminal = !platform::DisplayHeadless();
}

void EndIfHungUp() {
  if (platform::HangupReceived()) platform::EndProcess(kHangupExitCode);
  if (!had_terminal) return;
  // A terminal that is not the controlling one sends no SIGHUP; a read finds
  // out that it has gone (the keys it brings stay queued).
  platform::LocalKeyboard().KeyPressed();
  if (platform::DisplayHeadless()) platform::EndProcess(kHangupExitCode);
}

}  // namespace bbsad
