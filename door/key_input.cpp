// Key input and the door's time keeping while it waits.
//
// Data model: the wait's state is TheDoor()'s. Each pass counts the seconds since
// LastClock off SecondsLeft and onto IdleSeconds; IdleWarned and LowTimeWarned
// keep each warning to once (IdleWarned cleared by every DoorGetKey, LowTimeWarned
// when time is given back past the warning); LastKey is the key handed out, and a
// key resets IdleSeconds; WaitingToSend is set while WaitForRoomToSend waits. One
// pass's findings (KeyLook: a code read, the line's status) live only for that
// pass. Keys are not buffered here: the local keyboard (terminal room) is asked
// before the line (the serial driver stand-in).
// Changed by DoorGetKey and WaitForRoomToSend; OpenDoor sets the start values and
// the program may give time back through SecondsLeft.
#include "door/key_input.h"

#include <algorithm>
#include <optional>

#include "door/door_clock.h"
#include "door/door_output.h"
#include "door/door_state.h"
#include "door/open_close.h"
#include "door/status_bar.h"
#include "platform/line/serial_standin.h"
#include "platform/process/event_loop.h"
#include "platform/process/process_exit.h"
#include "platform/process/waits.h"
#include "platform/terminal/bios.h"
#include "platform/terminal/input_wait.h"
#include "platform/terminal/screen_watch.h"
#include "platform/terminal/terminal_keyboard.h"

namespace door {

namespace {

constexpr int32_t kWarningWindow = 60;
constexpr int32_t kIdleShownAfter = 15;
// The longest unseen wait: a safety net for a hang-up that wakes nothing.
constexpr int64_t kLongestUnseenWait = 30;
constexpr uint8_t kBackspace = 8;
constexpr uint8_t kDel = 127;

void CountElapsed() {
  DoorState& door = TheDoor();
  int32_t now = ClockSeconds();
  int32_t elapsed = ClockSecondsBetween(door.LastClock, now);
  door.LastClock = now;
  door.SecondsLeft -= elapsed;
  door.IdleSeconds += elapsed;
}

// The line's status word, once the door is open and a caller is on it.
std::optional<uint16_t> LineStatus() {
  if (!CheckDoorOpen() || !LineInUse()) return std::nullopt;
  return platform::Fossil().Status(FossilPort());
}

bool DataWaiting(const std::optional<uint16_t>& status) {
  return status && (*status & platform::kStatusDataWaiting);
}

// What one pass of the key wait found at the two ends.
struct KeyLook {
  bool read = false;  // a code was read (an extended key's 0 counts)
  // The line's status as the pass found it, kept while no byte was taken from the
  // line since, so that the carrier test needs no second look.
  std::optional<uint16_t> line_status;
};

// A key waits at either end; the line's status is kept in look. The line is
// asked only when no local key waits, so a status there means the key is the line's.
bool KeyWaiting(KeyLook& look) {
  if (platform::LocalKeyboard().KeyPressed()) return true;
  look.line_status = LineStatus();
  return DataWaiting(look.line_status);
}

KeyLook ReadWaitingKey() {
  DoorState& door = TheDoor();
  KeyLook look;
  // The answer to the last key goes out before anything else is looked at.
  if (LineInUse()) platform::Fossil().Drain();
  // Each source is asked once a pass: every look is a system call.
  if (!KeyWaiting(look)) {
    ReleaseTimeSlice();
    return look;
  }
  if (look.line_status) {
    door.LastKey = platform::Fossil().Receive(FossilPort());
    look.line_status.reset();
  } else {
    door.LastKey = platform::LocalKeyboard().ReadKey();
  }
  // Most terminals send DEL for their Backspace key.
  if (door.LastKey == kDel) door.LastKey = kBackspace;
  door.IdleSeconds = 0;
  look.read = true;
  return look;
}

void CheckInactivity() {
  DoorState& door = TheDoor();
  if (door.InactivityLimit == 0) return;
  if (door.IdleSeconds >= door.InactivityLimit) InactivityTimeout();
  if (door.IdleSeconds >= door.InactivityLimit - kWarningWindow) {
    ShowIdleTime(door.IdleSeconds, true);
    if (!door.IdleWarned) {
      DoorWrite("\a\a");
      platform::Delay(platform::Milliseconds(500));
      DoorWrite("\a");
      door.IdleWarned = true;
    }
  } else {
    // A short pause between keys shows as no idle time at all.
    ShowIdleTime(door.IdleSeconds > kIdleShownAfter ? door.IdleSeconds : 0, false);
  }
}

void CheckTimeLeft() {
  DoorState& door = TheDoor();
  if (door.SecondsLeft <= 0) {
    ShowTimeLeft(door.SecondsLeft);
    TimeExpired();
  }
  if (door.SecondsLeft <= kWarningWindow && !door.LowTimeWarned) door.LowTimeHook();
  if (door.SecondsLeft > kWarningWindow) door.LowTimeWarned = false;
  ShowTimeLeft(door.SecondsLeft);
}

// A key taken in this pass counts before the end of the keys.
void CheckCarrierAfter(const KeyLook& look) {
  DoorState& door = TheDoor();
  if (LineInUse()) {
    uint16_t status =
        look.line_status ? *look.line_status : platform::Fossil().Status(FossilPort());
    if (!(status & platform::kStatusCarrier)) door.CarrierLostHook();
  } else if (door.BaudRate == 0 &&
             (platform::HangupReceived() || (!look.read && platform::LocalKeyboard().Ended()))) {
    // On a local call the operator's terminal is the line: its hang-up, or the
    // end of the keys, is the carrier.
    door.CarrierLostHook();
  }
}

// Whole seconds until the next moment the door must act on its own: the one-minute
// warning, the end of the time, the inactivity warning and the inactivity limit.
int64_t SecondsToNextDeadline() {
  const DoorState& door = TheDoor();
  int64_t next = kLongestUnseenWait;
  int64_t left = door.SecondsLeft;
  if (left > kWarningWindow) {
    next = std::min(next, left - kWarningWindow);
  } else if (left > 0) {
    next = std::min(next, left);
  }
  if (door.InactivityLimit != 0) {
    int64_t warn_at = int64_t{door.InactivityLimit} - kWarningWindow;
    int64_t idle = door.IdleSeconds;
    next = std::min(next, idle < warn_at ? warn_at - idle : door.InactivityLimit - idle);
  }
  return std::max<int64_t>(next, 1);
}

// The bar's clock ticks every second for whoever looks at the screen; with nobody
// looking, the door sleeps until its next deadline, and wakes for input as ever.
platform::Milliseconds KeyWait() {
  int to_next_second = MsUntilNextClockSecond();
  if (platform::ScreenSeen()) return platform::Milliseconds(to_next_second);
  return platform::Milliseconds(
      static_cast<int>(to_next_second + (SecondsToNextDeadline() - 1) * 1000));
}

}  // namespace

bool WaitForRoomToSend() {
  DoorState& door = TheDoor();
  if (door.WaitingToSend) return false;
  door.WaitingToSend = true;
  platform::SerialDriver& fossil = platform::Fossil();
  while (door.Online && !fossil.TransmitRoom(FossilPort())) {
    CountElapsed();
    CheckInactivity();
    CheckTimeLeft();
    CheckCarrier();
    if (fossil.TransmitRoom(FossilPort())) break;
    // The line's own source wakes this wait when it takes more.
    platform::WaitOnce(KeyWait(), platform::WaitFor::kPause);
  }
  door.WaitingToSend = false;
  return true;
}

void CheckCarrier() {
  CheckCarrierAfter(KeyLook{});
}

void ReleaseTimeSlice() {
  switch (TheDoor().Multitasker) {
    case MultitaskerKind::kDesqview:
      platform::DesqviewReleaseSlice();
      break;
    case MultitaskerKind::kOs2:
    case MultitaskerKind::kWindows:
      platform::WindowsReleaseSlice();
      break;
    case MultitaskerKind::kNone:
      break;
  }
}

uint8_t DoorGetKey() {
  if (!CheckDoorOpen()) return 0;
  DoorState& door = TheDoor();
  door.LastKey = 0;
  door.IdleWarned = false;
  for (;;) {
    // Keys that keep coming never reach the loop's wait: every pass of the key
    // wait looks at the signals itself.
    platform::CheckTerminate();
    CountElapsed();
    KeyLook look = ReadWaitingKey();
    CheckInactivity();
    CheckTimeLeft();
    CheckCarrierAfter(look);
    if (door.LastKey != 0) return door.LastKey;
    // Nothing came: sleep until input or the next tick, never spin.
    if (!look.read) platform::WaitForInput(KeyWait());
  }
}

void LowTimeWarning() {
  DoorState& door = TheDoor();
  DoorWrite("\a\a");
  uint8_t saved = door.CurrentColor;
  DoorSetColor(platform::TextAttribute(12));
  DoorWriteLn("\r\n* You have less then 1 minute left online!", 1);
  DoorSetColor(platform::TextAttribute(saved));
  door.LowTimeWarned = true;
}

}  // namespace door
