#pragma once
// The whole platform as a fresh process has it, every room: the line's (its
// lines' modes back first), then the terminal's and those below it. Except that
// the terminal the tests were started from is taken for the caller's line (no
// test draws on it, reads its keys or copies reports to it), the display is
// started headless (a later StartDisplay keeps the console handlers a test has
// set), and the screen counts as watched (the tests look at it at every wait).
#include "platform/line/line_state.h"
#include "platform/terminal/terminal_state.h"

namespace platform {

inline void ResetForTests() {
  ResetLineForTests();
  ResetTerminalForTests();
}

}  // namespace platform
