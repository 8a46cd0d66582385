#pragma once
// The show has nobody to show to once its terminal hangs up: every wait (a
// pause, a retrace, a slide step, the key) looks, and the show ends in order
// with the code of an end by SIGHUP. Started without a terminal, it says so.
namespace bbsad {

inline constexpr int kHangupExitCode = 129;
inline constexpr int kNoTerminalExitCode = 1;

// Notes whether the show has a terminal to lose; called once at start. Without
// one, and with no key that could still come on standard input, it says so on
// standard error and ends with code 1.
void WatchForHangup();
// Ends the process (129) after a SIGHUP or once the terminal it had is gone.
void EndIfHungUp();
// The key's source has ended: 129 when it was the terminal, 1 with a word on
// standard error when there never was one.
[[noreturn]] void EndWithoutKey();

}  // namespace bbsad
