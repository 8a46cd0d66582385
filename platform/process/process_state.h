#pragma once
// The process room's state, all of it: the clock in force, the exit procedure
// and the restorers that run after it, the hooks run before every wait. Created
// on first use, reached through TheProcess(), rebuilt by one reset for tests.
// What signal handlers note lives apart (signal_flags.h): a handler must touch
// nothing a reset rebuilds.
#include <functional>
#include <string>
#include <vector>

#include "platform/process/clock.h"

namespace platform {

struct ProcessState {
  SystemClock system_clock;
  Clock* clock = nullptr;  // a test's clock; nullptr: the system's
  void (*exit_procedure)() = nullptr;
  std::vector<std::function<void()>> cleanups;  // run last added first
  bool ending = false;
  int exit_code = 0;
  std::string end_reason;  // for the activity log
  std::vector<std::function<void()>> wait_hooks;
  // Handed to atexit(3), which keeps them for the life of the process, so a
  // reset keeps this record of them too.
  std::vector<void (*)()> at_exit;
};

ProcessState& TheProcess();
// A fresh process's state; the signal flags cleared.
void ResetProcessForTests();

}  // namespace platform
