#include "door/watch_summary.h"

#include "door/door_clock.h"
#include "door/door_state.h"
#include "door/text_utils.h"
#include "platform/terminal/screen_watch.h"

namespace door {

namespace {

// Seconds since the key wait last counted: a node asleep in a long wait is
// listed as it stands, not as it stood when it fell asleep.
int32_t UncountedSeconds() {
  return ClockSecondsBetween(TheDoor().LastClock, ClockSeconds());
}

std::string LineState() {
  const DoorState& door = TheDoor();
  if (door.BaudRate == 0) return "local call";
  return door.Online ? "line open" : "line closed";
}

}  // namespace

std::string StartPublishingNodeScreen(const std::string& node) {
  platform::SetWatchSummary(WatchSummary);
  return platform::StartPublishing(".", node);
}

std::string WatchSummary() {
  const DoorState& door = TheDoor();
  if (!door.DoorOpen) return "starting";
  int32_t uncounted = UncountedSeconds();
  int64_t left = int64_t{door.SecondsLeft} - uncounted;
  int64_t idle = int64_t{door.IdleSeconds} + uncounted;
  std::string minutes = left < 0 ? "no time left" : std::to_string(left / 60) + " min left";
  return door.UserHandle + "  " + minutes + "  idle " + MinutesAndSeconds(idle) + "  " +
         LineState();
}

}  // namespace door
