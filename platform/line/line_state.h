#pragma once
// The line room's state, all of it: the process's serial driver stand-in with
// its open lines, and the driver a test put in its place. Created on first use,
// reached through TheLine(), rebuilt by one reset for tests.
//
// ResetForTests resets the whole platform, this room and every room below it:
// each as a fresh process has it, except that the terminal the tests were
// started from is taken for the caller's line (no test draws on it, reads its
// keys or copies reports to it), the display is started headless (a later
// StartDisplay keeps the console handlers a test has set), and the screen counts
// as watched (the tests look at it at every wait).
#include "platform/line/serial_driver.h"
#include "platform/line/serial_standin.h"

namespace platform {

struct LineState {
  SerialStandIn stand_in{true};
  SerialDriver* in_force = nullptr;  // a test's driver
};

LineState& TheLine();
// Open lines get their modes back and their own descriptors closed first.
void ResetForTests();

}  // namespace platform
