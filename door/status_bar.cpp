// The local status bar.
//
// Data model: the bar keeps no state of its own. It lives in the screen's cells
// (VideoMemory, the screen room's) and is drawn from TheDoor(): StatusRow says
// where (0: no bar), StatusRowDrawn where it was last drawn, Colours the colour of
// each field's role; the caller's names, speed, emulation and multitasker fill
// the fixed fields. OpenDoor draws it; a program that changes StatusRow has it
// moved by CheckDoorOpen before its next output; the key wait rewrites the two
// live fields (idle, time left) on every pass; the end blanks its row. The local
// window is kept off the bar's row, so text never scrolls over it.
#include "door/status_bar.h"

#include <array>
#include <cstdlib>

#include "door/door_state.h"
#include "door/text_utils.h"
#include "platform/screen/local_console.h"
#include "platform/screen/screen_cells.h"

namespace door {

namespace {

// The bar's fields, left to right.
enum StatusFieldId : uint8_t {
  kHandleField,
  kRealNameField,
  kMultitaskerField,
  kSpeedField,
  kEmulationField,
  kLabelsField,
  kIdleField,
  kTimeLeftField,
  kStatusFieldCount
};

// Where a field sits on the bar's row and which colour role draws it.
struct StatusField {
  platform::ScreenColumn column;
  int width;  // cells its text is cut, padded or aligned to
  uint8_t StatusColors::*colour;
  uint8_t StatusColors::*alert_colour;  // the live fields' warning colour
};

// A later field overwrites an earlier one where they meet: the live fields
// (idle and time left, rewritten on every pass of the key wait) lie in the
// blanks of the labels, and a long real name runs under the tags.
constexpr std::array<StatusField, kStatusFieldCount> kStatusFields = {{
    {platform::ScreenColumn(2), 21, &StatusColors::HandleColor, nullptr},    // then two blanks
    {platform::ScreenColumn(2), 21, &StatusColors::RealNameColor, nullptr},  // behind the handle
    {platform::ScreenColumn(44), 4, &StatusColors::MultitaskerColor, nullptr},
    // Right-aligned; more digits go left.
    {platform::ScreenColumn(49), 5, &StatusColors::SpeedColor, nullptr},
    {platform::ScreenColumn(55), 4, &StatusColors::EmulationColor, nullptr},
    {platform::ScreenColumn(61), 13, &StatusColors::LabelColor, nullptr},
    // m:ss, not padded.
    {platform::ScreenColumn(65), 4, &StatusColors::IdleColor, &StatusColors::IdleWarnColor},
    {platform::ScreenColumn(74), 6, &StatusColors::TimeLeftColor, &StatusColors::TimeOverColor},
}};

constexpr platform::TextAttribute kPlainAttribute(0x07);

platform::ScreenRow BarRow(const DoorState& door) {
  return platform::ScreenRow(door.StatusRow);
}

platform::TextAttribute BarAttribute(const DoorState& door) {
  return platform::TextAttribute(door.Colours.BarColor);
}

std::string Blanks80() {
  return std::string(platform::kColumns, ' ');
}

// A bar's row as blanks in the plain attribute (row 0, no bar, stays untouched).
void BlankRow(platform::ScreenRow row) {
  PutScreenText(platform::kFirstColumn, row, Blanks80(), kPlainAttribute);
}

// Keeps the local window off the bar's row; the cursor stays where the text was.
void FitWindow(platform::WindowRow& row) {
  platform::LocalConsole& console = platform::Console();
  uint8_t statusRow = TheDoor().StatusRow;
  if (statusRow == 0) {
    console.SetWindow(platform::kFirstColumn, platform::kFirstRow, platform::kLastColumn,
                      platform::kLastRow);
  } else if (statusRow <= 10) {
    console.SetWindow(platform::kFirstColumn, platform::ScreenRow(statusRow + 2),
                      platform::kLastColumn, platform::kLastRow);
  } else if (statusRow <= platform::kRows) {
    int last = statusRow - 2;
    if (row.value > last) {
      // Scroll the text up out of the bar's way before the window shrinks.
      console.WriteChar(10);
      console.WriteLineEnd();
      row -= 2;
    }
    console.SetWindow(platform::kFirstColumn, platform::kFirstRow, platform::kLastColumn,
                      platform::ScreenRow(last));
  }
}

platform::TextAttribute FieldColour(StatusFieldId id, bool alert = false) {
  const StatusField& field = kStatusFields[id];
  return platform::TextAttribute(TheDoor().Colours.*(alert ? field.alert_colour : field.colour));
}

// shift: columns the field moves right of its place (the real name, behind the handle).
void PutField(StatusFieldId id, const std::string& text, bool alert = false, int shift = 0) {
  PutScreenText(kStatusFields[id].column + shift, BarRow(TheDoor()), text, FieldColour(id, alert));
}

std::string Cut(const std::string& text, StatusFieldId id) {
  return text.substr(0, kStatusFields[id].width);
}

std::string HandlePiece(const DoorState& door) {
  if (UpperText(door.UserHandle) == UpperText(door.UserRealName)) return "";
  return Cut(door.UserHandle, kHandleField) + "  ";
}

// The speed's last digit stays in the field's last column.
void PutSpeed(const std::string& speed) {
  int shift = kStatusFields[kSpeedField].width - static_cast<int>(speed.size());
  PutField(kSpeedField, speed, false, shift);
}

// A value outside the enumeration draws nothing.
const char* MultitaskerTag(MultitaskerKind multitasker) {
  switch (multitasker) {
    case MultitaskerKind::kNone:
      return "    ";
    case MultitaskerKind::kDesqview:
      return "  DV";
    case MultitaskerKind::kOs2:
      return "OS/2";
    case MultitaskerKind::kWindows:
      return " Win";
  }
  return nullptr;
}

const char* EmulationTag(TerminalEmulation emulation) {
  switch (emulation) {
    case TerminalEmulation::kPlain:
      return "Mono";
    case TerminalEmulation::kAnsi:
      return "Ansi";
    case TerminalEmulation::kAvatar:
      return "Avt0";
  }
  return nullptr;
}

void DrawBar(const DoorState& door) {
  PutScreenText(platform::kFirstColumn, BarRow(door), Blanks80(), BarAttribute(door));
  std::string handle = HandlePiece(door);
  PutField(kHandleField, handle);
  PutField(kRealNameField, Cut(door.UserRealName, kRealNameField), false,
           static_cast<int>(handle.size()));
  PutField(kLabelsField, "KP:      TL: ");
  if (const char* tag = MultitaskerTag(door.Multitasker)) PutField(kMultitaskerField, tag);
  if (const char* tag = EmulationTag(door.Emulation)) PutField(kEmulationField, tag);
  PutSpeed(door.BaudRate == 0 ? "Local" : IntToText(door.BaudRate));
}

}  // namespace

void PutScreenText(platform::ScreenColumn column, platform::ScreenRow row, const std::string& text,
                   platform::TextAttribute attribute) {
  if (column < platform::kFirstColumn || row < platform::kFirstRow) return;
  platform::CellIndex cell = platform::IndexOf(column, row);
  for (char c : text) {
    if (cell.value >= platform::kCellCount) return;
    platform::PokeCell(cell, static_cast<uint8_t>(c), attribute);
    ++cell;
  }
}

void RedrawStatusLineIfMoved() {
  const DoorState& door = TheDoor();
  if (door.StatusRow != door.StatusRowDrawn) DrawStatusLine();
}

void DrawStatusLine() {
  DoorState& door = TheDoor();
  platform::LocalConsole& console = platform::Console();
  platform::WindowColumn column = console.WhereX();
  platform::WindowRow row = console.WhereY();
  FitWindow(row);
  console.GotoXY(column, row);
  if (door.StatusRowDrawn != door.StatusRow) {
    BlankRow(platform::ScreenRow(door.StatusRowDrawn));
    door.StatusRowDrawn = door.StatusRow;
  }
  if (door.StatusRow != 0) DrawBar(door);
  console.GotoXY(column, row);
}

std::string FormatTimeLeft() {
  int64_t value = TheDoor().SecondsLeft;
  std::string text;
  if (value < 0) {
    text = "-";
    value = -value;  // 64 bits: the most negative count has a magnitude too
  }
  int64_t hours = value / 3600;
  int32_t minutes = static_cast<int32_t>(value % 3600 / 60);
  int32_t seconds = static_cast<int32_t>(value % 3600 % 60);
  std::string hourText = std::to_string(hours);
  if (hourText.size() == 1) hourText = "0" + hourText;
  return text + hourText + ":" + TwoDigits(minutes) + ":" + TwoDigits(seconds);
}

void ShowIdleTime(int32_t idleSeconds, bool warning) {
  PutField(kIdleField, MinutesAndSeconds(idleSeconds), warning);
}

void ShowTimeLeft(int32_t secondsLeft) {
  int width = kStatusFields[kTimeLeftField].width;
  if (secondsLeft <= 0) {
    int64_t over = -static_cast<int64_t>(secondsLeft);
    PutField(kTimeLeftField, PadRight("-" + MinutesAndSeconds(over), width), true);
  } else {
    PutField(kTimeLeftField, PadRight(MinutesAndSeconds(secondsLeft), width));
  }
}

void ShowOnStatusRow(const std::string& text) {
  const DoorState& door = TheDoor();
  PutScreenText(platform::kFirstColumn, BarRow(door), PadRight(text, platform::kColumns),
                BarAttribute(door));
}

void BlankStatusRow() {
  BlankRow(BarRow(TheDoor()));
}

}  // namespace door
