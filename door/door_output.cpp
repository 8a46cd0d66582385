#include "door/door_output.h"

#include <array>

#include "door/door_state.h"
#include "door/key_input.h"
#include "door/status_bar.h"
#include "door/text_utils.h"
#include "platform/line/serial_standin.h"
#include "platform/screen/local_console.h"

namespace door {

namespace {

constexpr char kEsc = 27;
constexpr uint8_t kBell = 7;
constexpr uint8_t kBlinkBit = 0x80;

// Index 7 resets alone: light grey is the terminal's plain colour.
constexpr std::array<const char*, 16> kAnsiForeground = {
    "0;30;", "0;34;", "0;32;", "0;36;", "0;31;", "0;35;", "0;33;", "0;",
    "1;30;", "1;34;", "1;32;", "1;36;", "1;31;", "1;35;", "1;33;", "1;37;"};
constexpr std::array<const char*, 8> kAnsiBackground = {"40", "44", "42", "46",
                                                        "41", "45", "43", "47"};

// The local console writes with the door's colour.
platform::LocalConsole& LocalScreen() {
  platform::LocalConsole& console = platform::Console();
  console.SetTextAttr(platform::TextAttribute(TheDoor().CurrentColor));
  return console;
}

void SendAnsiColour(uint8_t attribute) {
  DoorState& door = TheDoor();
  std::string codes = {kEsc, '['};
  if (door.Blinking) codes += "0;";
  door.Blinking = false;
  if (attribute & kBlinkBit) {
    door.Blinking = true;
    attribute &= ~kBlinkBit;
  }
  uint8_t foreground = attribute % 16;
  uint8_t background = attribute / 16;
  if (foreground != door.SentForeground) codes += kAnsiForeground[foreground];
  codes += kAnsiBackground[background];
  if (door.Blinking) codes += ";5";
  codes += 'm';
  DoorSendCodes(codes, 0);
  uint8_t blink = door.Blinking ? kBlinkBit : 0;
  door.SentForeground = foreground | blink;
  door.CurrentColor = attribute | blink;
}

void SendAvatarColour(uint8_t attribute) {
  DoorState& door = TheDoor();
  door.Blinking = false;
  if (attribute & kBlinkBit) {
    door.Blinking = true;
    attribute &= ~kBlinkBit;
  }
  DoorSendCodes(std::string{22, 1, static_cast<char>(attribute)}, 0);
  if (door.Blinking) DoorSendCodes(std::string{22, 2}, 0);
  uint8_t blink = door.Blinking ? kBlinkBit : 0;
  door.SentForeground = (attribute % 16) | blink;
  door.CurrentColor = attribute | blink;
}

// Output never ends the process: a full queue is waited on with the deadlines
// running, and what comes from inside that wait is dropped when it finds no room.
void Send(uint8_t ch) {
  platform::SerialDriver& fossil = platform::Fossil();
  if (!fossil.TransmitRoom(FossilPort()) && !WaitForRoomToSend()) return;
  fossil.Transmit(FossilPort(), ch);
}

}  // namespace

bool CheckDoorOpen() {
  if (!TheDoor().DoorOpen) return false;
  // A program that moved the bar sees it moved before its next output.
  RedrawStatusLineIfMoved();
  return true;
}

void DoorWrite(const std::string& text) {
  if (!CheckDoorOpen()) return;
  DoorState& door = TheDoor();
  for (char c : text) {
    uint8_t ch = static_cast<uint8_t>(c);
    if (door.LocalEcho && (ch != kBell || door.LocalBell)) LocalScreen().WriteChar(ch);
    if (LineInUse()) Send(ch);
  }
}

void DoorWriteLn(const std::string& text, int16_t count) {
  DoorWrite(text);
  DoorState& door = TheDoor();
  for (; count > 0; --count) {
    if (door.LocalEcho) LocalScreen().WriteLineEnd();
    if (LineInUse()) {
      Send(13);
      Send(10);
    }
  }
}

void DoorSendCodes(const std::string& text, int16_t count) {
  DoorState& door = TheDoor();
  bool echo = door.LocalEcho;
  door.LocalEcho = false;
  DoorWriteLn(text, count);
  door.LocalEcho = echo;
}

void DoorBackspace(int16_t count) {
  std::string erase = RepeatText(count, "\b") + RepeatText(count, " ") + RepeatText(count, "\b");
  if (erase.size() > kMaxText) erase.resize(kMaxText);
  DoorWrite(erase);
}

void DoorClearScreen() {
  if (!CheckDoorOpen()) return;
  LocalScreen().ClearWindow();
  switch (TheDoor().Emulation) {
    case TerminalEmulation::kPlain:
    case TerminalEmulation::kAvatar:
      DoorSendCodes("\f", 0);
      break;
    case TerminalEmulation::kAnsi:
      // Terminals following ECMA-48 leave the cursor where it was on ESC [2J.
      DoorSendCodes(std::string{kEsc, '[', '2', 'J', kEsc, '[', 'H'}, 0);
      break;
    default:
      break;
  }
}

void DoorSetColor(platform::TextAttribute attribute) {
  if (!CheckDoorOpen()) return;
  switch (TheDoor().Emulation) {
    case TerminalEmulation::kAnsi:
      SendAnsiColour(attribute.value);
      break;
    case TerminalEmulation::kAvatar:
      SendAvatarColour(attribute.value);
      break;
    default:
      break;  // plain text: no colour anywhere
  }
}

}  // namespace door
