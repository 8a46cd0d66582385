#include "bbsad/hangup_check.h"

#include <cstdio>

#include "bbsad/ad_state.h"
#include "platform/process/process_exit.h"
#include "platform/terminal/terminal_display.h"
#include "platform/terminal/terminal_keyboard.h"

namespace bbsad {
namespace {

[[noreturn]] void EndUnseen(const char* why) {
  std::fprintf(stderr, "bbsad: %s\n", why);
  platform::NoteEndReason(why);
  platform::EndProcess(kNoTerminalExitCode);
}

}  // namespace

void WatchForHangup() {
  TheAd().had_terminal = !platform::DisplayHeadless();
  if (TheAd().had_terminal) return;
  // Keys piped in (a script) end the show unseen, quietly; /dev/null, a closed descriptor or an
  // empty pipe: no key will ever end the show.
  platform::Keyboard& keyboard = platform::LocalKeyboard();
  if (!keyboard.KeyPressed() && keyboard.Ended())
    EndUnseen("no terminal to show the advertisement on, and no key on standard input");
}

void EndIfHungUp() {
  if (platform::HangupReceived()) platform::EndProcess(kHangupExitCode);
  if (!TheAd().had_terminal) return;
  // A terminal that is not the controlling one sends no SIGHUP; a read finds
  // out that it has gone (the keys it brings stay queued).
  platform::LocalKeyboard().KeyPressed();
  if (platform::DisplayHeadless()) platform::EndProcess(kHangupExitCode);
}

void EndWithoutKey() {
  if (!TheAd().had_terminal)
    EndUnseen("no terminal to show the advertisement on, and standard input ended without a key");
  platform::EndProcess(kHangupExitCode);
}

}  // namespace bbsad
