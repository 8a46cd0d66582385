#include "platform/process/event_loop.h"

#include <unistd.h>

#include <algorithm>
#include <array>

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
  auto& sources = Loop().sources;
  for (auto& [registered, existing] : sources) {
    if (registered == name) {
      existing = std::move(source);
      return;
    }
  }
  sources.emplace_back(name, std::move(source));
}

void RemoveWaitSource(const std::string& name) {
  auto& sources = Loop().sources;
  std::erase_if(sources, [&](const auto& entry) { return entry.first == name; });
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

bool WaitOnce(int maxMs, WaitFor purpose) {
  if (purpose != WaitFor::kFrameTick) RunBeforeWaitSteps();
  ActOnSignals();
  pollfd fds[kMostWaitDescriptors];
  int count = 0;
  if (Signals().wake_read >= 0) fds[count++] = pollfd{Signals().wake_read, POLLIN, 0};
  struct Span {
    std::string name;
    int first;
    int count;
  };
  std::vector<Span> spans;
  spans.reserve(Loop().sources.size());  // one allocation a wait, not one a source
  int timeout = maxMs;
  for (auto& [name, source] : Loop().sources) {
    int added = source.descriptors
                    ? source.descriptors(fds + count, kMostWaitDescriptors - count, purpose)
                    : 0;
    spans.push_back({name, count, added});
    count += added;
    if (source.due_in_ms) timeout = Earliest(timeout, source.due_in_ms(purpose));
  }
  Clock& clock = TheClock();
  // A look without waiting is one poll, also for a pause.
  int ready = purpose == WaitFor::kInput || timeout == 0 ? clock.Poll(fds, count, timeout)
                                                         : clock.Pause(fds, count, timeout);
  if (ready > 0) {
    // The wake pipe is read only when it has something: one call less a key.
    if (Signals().wake_read >= 0 && fds[0].revents) EmptyWakePipe();
    // A source may go while another is served: each is looked up by its name.
    for (const Span& span : spans) {
      for (auto& [name, source] : Loop().sources) {
        if (name != span.name) continue;
        if (source.ready) source.ready(fds + span.first, span.count);
        break;
      }
    }
  }
  ActOnSignals();
  return ready > 0;
}

bool WaitUntil(const std::function<bool()>& done, int maxMs, WaitFor purpose) {
  Clock& clock = TheClock();
  int64_t end = clock.MonotonicMs() + maxMs;
  for (;;) {
    if (done()) return true;
    int64_t left = end - clock.MonotonicMs();
    if (maxMs >= 0 && left <= 0) return false;
    WaitOnce(maxMs < 0 ? -1 : static_cast<int>(left), purpose);
  }
}

void LookAtEvents() {
  WaitOnce(0, WaitFor::kPause);
}

}  // namespace platform
