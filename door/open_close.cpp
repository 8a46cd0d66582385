#include "door/open_close.h"

#include "door/door_clock.h"
#include "door/door_output.h"
#include "door/door_state.h"
#include "door/key_input.h"
#include "door/status_bar.h"
#include "platform/line/serial_standin.h"
#include "platform/process/event_loop.h"
#include "platform/process/process_exit.h"
#include "platform/process/waits.h"
#include "platform/screen/local_console.h"
#include "platform/terminal/console_report.h"
#include "platform/terminal/terminal_display.h"

namespace door {

namespace {

constexpr size_t kMaxName = 35;
constexpr size_t kMaxIdent = 80;
constexpr uint8_t kWarningColour = 12;

std::string ReadIdentification(const char* text) {
  std::string ident;
  if (text == nullptr) return ident;
  for (; *text != '\0' && ident.size() < kMaxIdent; ++text) ident += *text;
  return ident;
}

void BlankStatusBarOnSignalEnd();

void StartDriver() {
  DoorState& door = TheDoor();
  DrawStatusLine();
  ShowOnStatusRow(" Initializing Fossil Communications Driver... ");
  door.LocalBell = false;
  platform::SerialDriver& fossil = platform::Fossil();
  uint16_t answer = fossil.Initialise(FossilPort());
  std::string why = fossil.OpenFailure(FossilPort());
  if (!why.empty()) platform::ConsoleReport(why);
  // Now the line is known: the display must not draw on it if it is the terminal.
  for (int fd : fossil.LineDescriptors(FossilPort())) platform::ExcludeTerminalFromDisplay(fd);
  platform::StartDisplay();
  BlankStatusBarOnSignalEnd();
  if (answer == platform::kFossilSignature) {
    door.FossilIdent = ReadIdentification(fossil.DriverIdentification(FossilPort()));
    ShowOnStatusRow(" Driver: " + door.FossilIdent);
  }
  platform::Delay(platform::Milliseconds(1000));
}

// CurrentColor keeps its background, loses the blink bit; nothing goes to the caller.
void SetLocalForeground(uint8_t colour) {
  platform::LocalConsole& console = platform::Console();
  console.SetTextAttr(platform::TextAttribute(TheDoor().CurrentColor));
  console.SetForeground(colour);
  TheDoor().CurrentColor = console.TextAttr().value;
}

// The bar off the operator's last screen and the local colour back, as every
// door end leaves them.
void BlankStatusBar() {
  BlankStatusRow();
  SetLocalForeground(7);
}

// An end by SIGTERM, SIGINT or SIGQUIT does not pass CloseDoor. Run before the
// display's last frame (cleanups run last added first).
void BlankStatusBarOnSignalEnd() {
  bool& added = TheDoor().SignalEndCleanupAdded;
  if (added) return;
  added = true;
  platform::AddCleanup([] {
    if (platform::TerminateReceived() && TheDoor().DoorOpen) BlankStatusBar();
  });
}

}  // namespace

void OpenDoor(int32_t port, int32_t speed, const std::string& fullName, const std::string& handle,
              int32_t secondsLeft, TerminalEmulation emulation, uint8_t statusRow) {
  DoorState& door = TheDoor();
  door.StatusRow = statusRow;
  door.CommPort = port < 1 ? 1 : port;
  door.BaudRate = speed;
  door.Online = true;
  door.DoorOpen = true;
  // A hang-up is acted on at the wait it comes to, a pause or the title's too.
  platform::SetHangupAction([] {
    if (TheDoor().DoorOpen && TheDoor().Online) CheckCarrier();
  });
  if (door.BaudRate != 0) StartDriver();
  door.UserRealName = fullName.substr(0, kMaxName);
  door.UserHandle = handle.substr(0, kMaxName);
  door.Emulation = emulation;
  door.SecondsLeft = secondsLeft > kMostDoorSeconds ? kMostDoorSeconds - 1 : secondsLeft;
  door.LastClock = ClockSeconds();
  door.IdleSeconds = 0;
  platform::StartDisplay();
  BlankStatusBarOnSignalEnd();
  DrawStatusLine();
}

void CloseDoor() {
  DoorState& door = TheDoor();
  if (LineInUse()) {
    platform::Fossil().Flush(FossilPort());
    platform::Delay(platform::Milliseconds(500));
    platform::Fossil().Deinitialise(FossilPort());
  }
  BlankStatusBar();
  platform::EndProcess(door.ExitCode);
}

void CarrierLost() {
  TheDoor().Online = false;
  platform::NoteEndReason("carrier lost");
  SetLocalForeground(kWarningColour);
  platform::LocalConsole& console = platform::Console();
  console.WriteText("\r\n* Lost Carrier!");
  console.WriteLineEnd();
  // The reason a line could not be used was shown before the door opened and
  // drawn over since: the last screen says it again.
  std::string why = platform::Fossil().OpenFailure(FossilPort());
  if (!why.empty()) {
    console.WriteText(why);
    console.WriteLineEnd();
  }
  CloseDoor();
}

void InactivityTimeout() {
  platform::NoteEndReason("keyboard inactivity");
  DoorSetColor(platform::TextAttribute(kWarningColour));
  DoorWriteLn("\r\n* Keyboard inactivity timeout!", 1);
  CloseDoor();
}

void TimeExpired() {
  platform::NoteEndReason("time limit");
  DoorSetColor(platform::TextAttribute(kWarningColour));
  DoorWriteLn(FormatTimeLeft(), 1);
  DoorWriteLn("\r\n* Daily time limit has been exceeded!", 1);
  CloseDoor();
}

}  // namespace door
