// Temporary: lets the tree link while the display, keyboard and serial
// pieces are written. Each piece removes its part from here.
#include "platform/display.h"
#include "platform/keyboard.h"
#include "platform/serial_driver.h"

namespace platform {

// --- keyboard part (remove when terminal_keyboard.cpp exists)
namespace {
class NoKeyboard : public Keyboard {
 public:
  bool KeyPressed() override { return false; }
  uint8_t ReadKey() override { return 13; }
  int PollFd() const override { return -1; }
  int PendingTimeoutMs() override { return -1; }
  void SetBreakCheck(bool) override {}
  bool BreakPending() override { return false; }
};
NoKeyboard no_keyboard;
Keyboard* keyboard_in_force = &no_keyboard;
}  // namespace
Keyboard& LocalKeyboard() { return *keyboard_in_force; }
void SetKeyboard(Keyboard* keyboard) { keyboard_in_force = keyboard ? keyboard : &no_keyboard; }

// --- serial part (remove when the serial stand-in exists)
namespace {
class NoLine : public SerialDriver {
 public:
  uint16_t Initialise(int) override { return 0; }
  const char* DriverIdentification(int) override { return ""; }
  void Transmit(int, uint8_t) override {}
  uint16_t Status(int) override { return 0; }
  uint8_t Receive(int) override { return 0; }
  void Flush(int) override {}
  void Deinitialise(int) override {}
  void Drain() override {}
  int PollFd() const override { return -1; }
};
NoLine no_line;
SerialDriver* driver_in_force = &no_line;
}  // namespace
SerialDriver& Fossil() { return *driver_in_force; }
void SetFossil(SerialDriver* driver) { driver_in_force = driver ? driver : &no_line; }

// --- display part (remove when terminal_display.cpp exists)
void InitDisplay() {}
void StartDisplay() {}
void RenderDisplay() {}
bool DisplayHeadless() { return true; }
void ExcludeTerminalFromDisplay(int) {}

}  // namespace platform
