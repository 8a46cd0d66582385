#pragma once
// An open local door on fakes for the fuzz targets: the keys are the input's,
// the clock moves only when the door waits, nothing touches a terminal.
#include <string>

#include "door/door_clock.h"
#include "door/door_state.h"
#include "door/open_close.h"
#include "fakes/fake_clock.h"
#include "fakes/fake_keyboard.h"
#include "fakes/fake_serial.h"
#include "platform/line/serial_standin.h"
#include "platform/screen/local_console.h"
#include "platform/screen/screen_cells.h"
#include "platform/terminal/terminal_keyboard.h"

namespace fuzzing {

class FuzzDoor {
 public:
  FuzzDoor() {
    platform::SetClock(&clock);
    platform::SetKeyboard(&keys);
    platform::SetFossil(&line);
    door::ResetDoorForTests();
    platform::VideoMemory() = platform::ScreenCells{};
    platform::Console().SetWindow(platform::kFirstColumn, platform::kFirstRow,
                                  platform::kLastColumn, platform::kLastRow);
    platform::Console().SetTextAttr(platform::TextAttribute(7));
    door::InitDoorDefaults(door::StartAnswers{
        [] { return uint8_t{5}; }, [] { return uint8_t{0xFF}; }, [] {},
        [] { return uint8_t{0x00}; }, [] { return uint8_t{0}; }, [] { return uint8_t{3}; }});
    door::OpenDoor(1, 0, "John Smith", "Gandalf", 6000, door::TerminalEmulation::kAnsi, 25);
  }
  ~FuzzDoor() {
    door::ResetDoorForTests();
    platform::SetFossil(nullptr);
    platform::SetKeyboard(nullptr);
    platform::SetClock(nullptr);
  }
  FuzzDoor(const FuzzDoor&) = delete;
  FuzzDoor& operator=(const FuzzDoor&) = delete;

  fakes::FakeClock clock;
  fakes::FakeKeyboard keys{clock};
  fakes::FakeSerial line{clock};
};

}  // namespace fuzzing
