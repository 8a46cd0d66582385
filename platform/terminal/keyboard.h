#pragma once
// The local keyboard as PC key codes: ordinary keys as their code, extended keys
// as 0 followed by the BIOS scan code (up 72, down 80, left 75, right 77, Home 71,
// End 79, PgUp 73, PgDn 81, Ins 82, Del 83, F1-F10 59-68), Enter 13, Backspace 8,
// a lone ESC as 27 after a short wait.
#include <cstdint>

#include "platform/process/milliseconds.h"

namespace platform {

class Keyboard {
 public:
  virtual ~Keyboard() = default;
  // Takes what the terminal has sent so far; never blocks.
  virtual bool KeyPressed() = 0;
  // Blocks until a code is there (an extended key gives 0, then its scan code).
  virtual uint8_t ReadKey() = 0;
  // The descriptor to wait on, -1 when there is none (headless).
  virtual int PollFd() const = 0;
  // Milliseconds until a held-back ESC must be given out, kNoTimeLimit when none is held.
  virtual Milliseconds PendingTimeout() = 0;
  // With break checking on, Ctrl-C (code 3) is taken out of the keys and noted as
  // a break instead (the advertisement program's Ctrl-Break).
  virtual void SetBreakCheck(bool on) = 0;
  virtual bool BreakPending() = 0;
  // True when no key can come any more: what was typed is all taken, and the
  // keys' source reached its end (piped keys ran out) or its terminal is gone.
  virtual bool Ended() { return false; }
  // Set by the key wait: true when the wait that just ended found nothing to read
  // from this keyboard's descriptor (the look right after it need not read),
  // false again when the next wait begins.
  virtual void SetQuietAtWait(bool) {}
};

}  // namespace platform
