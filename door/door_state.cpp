#include "door/door_state.h"

#include "door/key_input.h"
#include "door/open_close.h"
#include "platform/process/waits.h"
#include "platform/screen/local_console.h"
#include "platform/terminal/bios.h"

namespace door {

namespace {

constexpr uint8_t kMonochromeMode = 7;
constexpr uint8_t kMonochromeColour = 0x70;

// Printable ASCII, each once, in the order the driver has always kept it.
std::string DefaultInputCharset() {
  std::string set;
  for (char c = 'a'; c <= 'z'; ++c) set += c;
  for (char c = 'A'; c <= 'Z'; ++c) set += c;
  set += "1234567890";
  set += "!\"#$%&'()*+,-./:;<=>?@[\\]^_`{|}~";
  set += ' ';
  return set;
}

void ShowCreditBlock() {
  platform::LocalConsole& console = platform::Console();
  console.WriteLineEnd();
  console.WriteText("This program uses the ");
  console.WriteText(kDoorDriverTitle);
  console.WriteText(", written by the Vandrel developers.");
  console.WriteLineEnd();
  console.WriteLineEnd();
  console.WriteText(std::string("Driver: ") + kDoorDriverTitle + " v" + kDoorDriverVersion);
  console.WriteLineEnd();
  console.WriteText(std::string("Author: ") + kDoorDriverAuthor);
  console.WriteLineEnd();
  platform::Delay(platform::Milliseconds(2500));
  console.WriteLineEnd();
}

}  // namespace

DoorState& TheDoor() {
  static DoorState state;
  return state;
}

void ResetDoorForTests() {
  TheDoor() = DoorState{};
}

MultitaskerKind DetectMultitasker(const StartAnswers& answers) {
  if (answers.DosMajorVersion() >= 10) return MultitaskerKind::kOs2;
  if (answers.DesqviewCheck() != 0xFF) {
    answers.DesqviewSetApiLevel();
    return MultitaskerKind::kDesqview;
  }
  uint8_t windows = answers.WindowsCheck();
  if (windows != 0x00 && windows != 0x01 && windows != 0x80 && windows != 0xFF)
    return MultitaskerKind::kWindows;
  return MultitaskerKind::kNone;
}

void InitDoorDefaults(const StartAnswers& answers) {
  DoorState& door = TheDoor();
  door.CurrentColor = 7;
  door.DoorOpen = false;
  door.Online = false;
  door.CommPort = 0;
  door.BaudRate = 0;
  door.SecondsLeft = 0;
  door.UserRealName.clear();
  door.UserHandle.clear();
  door.Emulation = TerminalEmulation::kPlain;
  door.Multitasker = DetectMultitasker(answers);

  door.SentForeground = 0;
  door.Blinking = false;
  door.ExitCode = 0;
  door.StatusRowDrawn = 0;
  door.StatusRow = 25;
  door.InactivityLimit = 180;
  door.LocalEcho = true;
  door.LocalBell = true;
  door.InputCharset = DefaultInputCharset();
  door.LowTimeWarned = false;
  door.IdleWarned = false;

  if (answers.ExtendedShiftState() & 0x01) ShowCreditBlock();

  if (answers.VideoMode() == kMonochromeMode) {
    door.MonoAdapter = true;
    StatusColors& c = door.Colours;
    for (uint8_t* role : {&c.BarColor, &c.LabelColor, &c.TimeLeftColor, &c.TimeOverColor,
                          &c.IdleColor, &c.IdleWarnColor, &c.RealNameColor, &c.HandleColor,
                          &c.SpeedColor, &c.MultitaskerColor, &c.EmulationColor})
      *role = kMonochromeColour;
  } else {
    door.MonoAdapter = false;
    door.Colours = StatusColors{};
  }

  door.CarrierLostHook = CarrierLost;
  door.LowTimeHook = LowTimeWarning;
}

void InitDoorDefaults() {
  InitDoorDefaults(StartAnswers{platform::DosMajorVersion, platform::DesqviewCheck,
                                platform::DesqviewSetApiLevel, platform::WindowsCheck,
                                platform::ExtendedShiftState, platform::VideoMode});
}

}  // namespace door
