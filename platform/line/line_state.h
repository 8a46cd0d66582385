#pragma once
// The line room's state, all of it: the process's serial driver stand-in with
// its open lines, and the driver a test put in its place. Created on first use,
// reached through TheLine(), rebuilt by one reset for tests.
#include "platform/line/serial_driver.h"
#include "platform/line/serial_standin.h"

namespace platform {

struct LineState {
  SerialStandIn stand_in{true};
  SerialDriver* in_force = nullptr;  // a test's driver
};

LineState& TheLine();
// This room and the process room as a fresh process has them. Open lines get
// their modes back and their own descriptors closed first.
void ResetLineForTests();

}  // namespace platform
