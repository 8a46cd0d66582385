#pragma once
// The show has nobody to show to once its terminal hangs up: every wait (a
// pause, a retrace, a slide step, the key) looks, and the show ends in order
// with the code of an end by SIGHUP.
namespace bbsad {

inline constexpr int kHangupExitCode = 129;

// Notes whether the show has a terminal to lose; called once at start.
void WatchForHangup();
// Ends the process (129) after a SIGHUP or once the terminal it had is gone.
void EndIfHungUp();

}  // namespace bbsad
