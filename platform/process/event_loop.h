#pragma once
// The one wait of the process. Whatever can wake a program registers here as a
// source: its descriptors, what to do when they are ready, and how long it lets
// a wait last (a held-back ESC, bytes already read ahead). The signal handlers
// write to a pipe the wait always watches, so a signal that comes between the
// last look and the wait still ends the wait at once. Before each wait the
// before-wait steps run in their declared order. SIGTERM, SIGINT and SIGQUIT
// end the process at a wait and nowhere else; a hang-up is handed to the
// program's hang-up action there.
#include <poll.h>

#include <functional>
#include <string>

#include "platform/process/milliseconds.h"

namespace platform {

// The steps before every wait, in the order they run.
enum class BeforeWaitStep {
  kDrainLine,          // what the caller's line can take goes out
  kRenderDisplay,      // the local screen onto the operator's terminal
  kPublishToWatchers,  // the local screen to vandrel-watch
};

// A wait for input takes every source; a pause only those that must go on
// being served (the line's queue, the watchers, the signals), so keys that
// arrive during a pause neither end it nor make it spin. A frame tick is a
// pause inside the making of a frame (the wait for the beam's retrace): the
// before-wait steps do not run, so no half-made frame is shown.
enum class WaitFor { kInput, kPause, kFrameTick };

// Descriptors one wait looks at, at most.
inline constexpr int kMostWaitDescriptors = 64;

struct WaitSource {
  // Fills at most `room` descriptors for this wait and returns how many.
  std::function<int(pollfd* fds, int room, WaitFor purpose)> descriptors;
  // After a wait that something woke: its own descriptors with their revents.
  std::function<void(const pollfd* fds, int count)> ready;
  // How long this wait may last for the source (0: it has something already),
  // kNoTimeLimit for as long as its descriptors stay quiet. Optional.
  std::function<Milliseconds(WaitFor purpose)> due_in;
};

// Registers a source under a name; a name given again replaces its source.
void SetWaitSource(const std::string& name, WaitSource source);
void RemoveWaitSource(const std::string& name);
// The step's work; set again, it replaces the last.
void SetBeforeWaitStep(BeforeWaitStep step, std::function<void()> run);
// Runs at a wait that finds a hang-up (SIGHUP) not yet acted on.
void SetHangupAction(std::function<void()> action);

// While one of these lives, waits act on no signal and no hang-up: work that
// must land whole once begun (several records and a message) ends first. They
// are acted on at the first wait after.
class EndsHeld {
 public:
  EndsHeld();
  ~EndsHeld();
  EndsHeld(const EndsHeld&) = delete;
  EndsHeld& operator=(const EndsHeld&) = delete;
};

// The before-wait steps, in their order.
void RunBeforeWaitSteps();
// One wait: the steps, then until a source is ready, one is due, a signal comes
// or maxWait passes (kNoTimeLimit: no bound). A terminating signal ends the
// process before or after it. True when something ended the wait before maxWait.
bool WaitOnce(Milliseconds maxWait, WaitFor purpose);
// A look at the loop without waiting, for long work: signals and hang-ups are
// acted on, the line and the screens kept up to date.
void LookAtEvents();

}  // namespace platform
