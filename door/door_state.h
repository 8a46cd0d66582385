#pragma once
// The door driver's one process-wide record and its defaults.
#include <cstdint>
#include <functional>
#include <string>

namespace door {

// The caller's terminal, as the host reports it.
enum class TerminalEmulation : uint8_t { kPlain = 0, kAnsi = 1, kAvatar = 2 };
// The multitasker found at start, if any.
enum class MultitaskerKind : uint8_t { kNone = 0, kDesqview = 1, kOs2 = 2, kWindows = 3 };

// Colours of the status bar and the time displays, by role.
struct StatusColors {
  uint8_t BarColor = 0x1B;
  uint8_t LabelColor = 0x19;
  uint8_t TimeLeftColor = 0x1B;
  uint8_t TimeOverColor = 0x1C;
  uint8_t IdleColor = 0x1B;
  uint8_t IdleWarnColor = 0x9A;
  uint8_t RealNameColor = 0x1E;
  uint8_t HandleColor = 0x1F;
  uint8_t SpeedColor = 0x19;
  uint8_t MultitaskerColor = 0x19;
  uint8_t EmulationColor = 0x19;
};

// Where the door's clock started: its count by the date-and-time formula at the
// monotonic moment originMs (door_clock.cpp).
struct DoorClockOrigin {
  bool taken = false;
  int32_t seconds = 0;
  int64_t origin_ms = 0;
};

struct DoorState {
  int32_t CommPort = 0;
  int32_t BaudRate = 0;
  bool DoorOpen = false;
  bool Online = false;
  std::string FossilIdent;   // at most 80
  std::string UserRealName;  // at most 35
  std::string UserHandle;    // at most 35
  TerminalEmulation Emulation = TerminalEmulation::kPlain;
  int32_t SecondsLeft = 0;
  int32_t LastClock = 0;
  int32_t IdleSeconds = 0;
  uint16_t InactivityLimit = 180;
  bool LowTimeWarned = false;
  bool IdleWarned = false;
  uint8_t LastKey = 0;
  MultitaskerKind Multitasker = MultitaskerKind::kNone;
  bool MonoAdapter = false;
  uint8_t StatusRow = 25;
  uint8_t StatusRowDrawn = 0;
  StatusColors Colours;
  uint8_t CurrentColor = 7;
  uint8_t SentForeground = 0;
  bool Blinking = false;
  bool LocalEcho = true;
  bool LocalBell = true;
  std::string InputCharset;
  uint8_t ExitCode = 0;
  void (*CarrierLostHook)() = nullptr;
  void (*LowTimeHook)() = nullptr;
  DoorClockOrigin ClockOrigin;
  // The end by a signal blanks the bar too (open_close.cpp); arranged once.
  bool SignalEndCleanupAdded = false;
  bool WaitingToSend = false;  // WaitForRoomToSend is waiting
};

// The process's one door state.
DoorState& TheDoor();
// Back to the state at process start (before InitDoorDefaults), clock included;
// for tests, which each start from it.
void ResetDoorForTests();

// The driver is called only while a caller is on the line: never on a local call
// (speed 0), never after the carrier was lost.
inline bool LineInUse() {
  return TheDoor().BaudRate != 0 && TheDoor().Online;
}
// The driver numbers ports from 0, in 16 bits.
inline int FossilPort() {
  return static_cast<uint16_t>(TheDoor().CommPort - 1);
}

// Fills the door state once at process start (multitasker, video adapter, credit block).
void InitDoorDefaults();

// What DOS and the BIOS answer at start. InitDoorDefaults() asks the platform; tests
// pass their own answers.
struct StartAnswers {
  std::function<uint8_t()> DosMajorVersion;
  std::function<uint8_t()> DesqviewCheck;
  std::function<void()> DesqviewSetApiLevel;
  std::function<uint8_t()> WindowsCheck;
  std::function<uint8_t()> ExtendedShiftState;
  std::function<uint8_t()> VideoMode;
};
void InitDoorDefaults(const StartAnswers& answers);
// The first multitasker test that answers decides; the later ones are not made.
MultitaskerKind DetectMultitasker(const StartAnswers& answers);

// The door driver's own title and version, for the credit block.
inline constexpr const char* kDoorDriverTitle = "Vandrel Door Driver";
inline constexpr const char* kDoorDriverVersion = "1.02";
inline constexpr const char* kDoorDriverAuthor = "The Vandrel developers";

}  // namespace door
