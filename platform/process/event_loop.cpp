// Data model: the loop's state is one LoopState inside the process room's
// ProcessState (reset with it for tests). It holds the registered sources in the
// order they came, each with a number that changes when it is replaced (so a
// source dropped or replaced while another is served is never called stale), the
// three before-wait steps by their place in BeforeWaitStep, the program's hang-up
// action, and a count of EndsHeld alive. Sources and steps are set by the rooms
// above (the line, the keyboard, the display, the watch socket) when they open,
// and by the programs; the signal handlers touch none of it: they set a flag and
// write one byte to the wake pipe, which every wait watches.
#include "platform/process/event_loop.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <utility>
#include <vector>

#include "platform/process/clock.h"
#include "platform/process/process_exit.h"
#include "platform/process/process_state.h"
#include "platform/process/signal_flags.h"

namespace platform {
namespace {

LoopState& Loop() {
  return TheProcess().loop;
}

// What the handlers wrote only says "look": the flags say what came.
void EmptyWakePipe() {
  int fd = Signals().wake_read;
  char buf[64];
  while (fd >= 0 && read(fd, buf, sizeof buf) > 0) {
  }
}

void ActOnSignals() {
  LoopState& loop = Loop();
  if (loop.ends_held > 0) return;
  CheckTerminate();
  if (!HangupReceived() || !loop.hangup_action || loop.acting_on_hangup || loop.hangup_acted ||
      TheProcess().ending)
    return;
  loop.acting_on_hangup = true;
  loop.hangup_action();
  loop.acting_on_hangup = false;
  // A SIGHUP the operator's terminal explained is forgotten; a later one counts.
  if (HangupReceived()) loop.hangup_acted = true;
}

int Earliest(int a, int b) {
  if (a < 0) return b;
  if (b < 0) return a;
  return std::min(a, b);
}

}  // namespace

void SetWaitSource(const std::string& name, WaitSource source) {
  LoopState& loop = Loop();
  for (RegisteredSource& registered : loop.sources) {
    if (registered.name == name) {
      registered.id = loop.next_id++;
      registered.source = std::move(source);
      return;
    }
  }
  loop.sources.push_back({name, loop.next_id++, std::move(source)});
}

void RemoveWaitSource(const std::string& name) {
  std::erase_if(Loop().sources,
                [&](const RegisteredSource& registered) { return registered.name == name; });
}

void SetBeforeWaitStep(BeforeWaitStep step, std::function<void()> run) {
  Loop().steps[static_cast<size_t>(step)] = std::move(run);
}

void SetHangupAction(std::function<void()> action) {
  Loop().hangup_action = std::move(action);
}

EndsHeld::EndsHeld() {
  ++Loop().ends_held;
}
EndsHeld::~EndsHeld() {
  --Loop().ends_held;
}

void RunBeforeWaitSteps() {
  for (auto& step : Loop().steps)
    if (step) step();
}

bool WaitOnce(Milliseconds maxWait, WaitFor purpose) {
  if (purpose != WaitFor::kFrameTick) RunBeforeWaitSteps();
  ActOnSignals();
  pollfd fds[kMostWaitDescriptors];
  int count = 0;
  if (Signals().wake_read >= 0) fds[count++] = pollfd{Signals().wake_read, POLLIN, 0};
  struct Span {
    uint64_t id;
    int first;
    int count;
  };
  std::vector<Span> spans;
  spans.reserve(Loop().sources.size());  // one allocation a wait, not one a source
  int timeout = maxWait.value;
  for (RegisteredSource& registered : Loop().sources) {
    WaitSource& source = registered.source;
    int added = source.descriptors
                    ? source.descriptors(fds + count, kMostWaitDescriptors - count, purpose)
                    : 0;
    spans.push_back({registered.id, count, added});
    count += added;
    if (source.due_in) timeout = Earliest(timeout, source.due_in(purpose).value);
  }
  Clock& clock = TheClock();
  // A look without waiting is one poll, also for a pause.
  int ready = purpose == WaitFor::kInput || timeout == 0
                  ? clock.Poll(fds, count, Milliseconds(timeout))
                  : clock.Pause(fds, count, Milliseconds(timeout));
  if (ready > 0) {
    // The wake pipe is read only when it has something: one call less a key.
    if (Signals().wake_read >= 0 && fds[0].revents) EmptyWakePipe();
    // A source may go while another is served: each is looked up again.
    for (const Span& span : spans) {
      for (RegisteredSource& registered : Loop().sources) {
        if (registered.id != span.id) continue;
        if (registered.source.ready) registered.source.ready(fds + span.first, span.count);
        break;
      }
    }
  }
  ActOnSignals();
  return ready > 0;
}

void LookAtEvents() {
  WaitOnce(Milliseconds(0), WaitFor::kPause);
}

}  // namespace platform
