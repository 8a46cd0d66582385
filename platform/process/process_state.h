#pragma once
// The process room's state, all of it: the clock in force, the exit procedure
// and the restorers that run after it, the event loop's sources and steps. Created
// on first use, reached through TheProcess(), rebuilt by one reset for tests.
// What signal handlers note lives apart (signal_flags.h): a handler must touch
// nothing a reset rebuilds.
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/process/clock.h"
#include "platform/process/event_loop.h"

namespace platform {

struct RegisteredSource {
  std::string name;
  uint64_t id;  // never given twice: a source replaced or gone is not served
  WaitSource source;
};

struct LoopState {
  std::vector<RegisteredSource> sources;  // in the order registered
  uint64_t next_id = 1;
  std::array<std::function<void()>, 3> steps;  // by BeforeWaitStep
  std::function<void()> hangup_action;
  bool acting_on_hangup = false;
  bool hangup_acted = false;
  int ends_held = 0;  // EndsHeld alive
};

struct ProcessState {
  SystemClock system_clock;
  Clock* clock = nullptr;  // a test's clock; nullptr: the system's
  void (*exit_procedure)() = nullptr;
  std::vector<std::function<void()>> cleanups;  // run last added first
  bool ending = false;
  int exit_code = 0;
  std::string end_reason;  // for the activity log
  LoopState loop;
  bool (*hangup_explanation)() = nullptr;
  // Handed to atexit(3), which keeps them for the life of the process, so a
  // reset keeps this record of them too.
  std::vector<void (*)()> at_exit;
};

ProcessState& TheProcess();
// A fresh process's state; the signal flags cleared.
void ResetProcessForTests();

}  // namespace platform
