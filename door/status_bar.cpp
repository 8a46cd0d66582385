#include "door/status_bar.h"

#include <cstdlib>

#include "door/door_state.h"
#include "door/text_utils.h"
#include "platform/screen/local_console.h"
#include "platform/screen/screen_cells.h"

namespace {

constexpr uint8_t kPlainAttribute = 0x07;

std::string Blanks80() {
  return std::string(platform::kColumns, ' ');
}

// Keeps the local window off the bar's row; the cursor stays where the text was.
void FitWindow(int& row) {
  platform::LocalConsole& console = platform::Console();
  uint8_t statusRow = Door().StatusRow;
  if (statusRow == 0) {
    console.SetWindow(1, 1, platform::kColumns, platform::kRows);
  } else if (statusRow <= 10) {
    console.SetWindow(1, statusRow + 2, platform::kColumns, platform::kRows);
  } else if (statusRow <= platform::kRows) {
    int last = statusRow - 2;
    if (row > last) {
      // Scroll the text up out of the bar's way before the window shrinks.
      console.WriteChar(10);
      console.WriteLineEnd();
      row -= 2;
    }
    console.SetWindow(1, 1, platform::kColumns, last);
  }
}

std::string HandlePiece(const DoorState& door) {
  if (UpperText(door.UserHandle) == UpperText(door.UserRealName)) return "";
  return door.UserHandle.substr(0, 21) + "  ";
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
  const StatusColors& colors = door.Colors;
  uint8_t row = door.StatusRow;
  PutScreenText(1, row, Blanks80(), colors.BarColor);
  std::string handle = HandlePiece(door);
  PutScreenText(2, row, handle, colors.HandleColor);
  PutScreenText(static_cast<uint8_t>(2 + handle.size()), row, door.UserRealName.substr(0, 21),
                colors.RealNameColor);
  PutScreenText(61, row, "KP:      TL: ", colors.LabelColor);
  if (const char* tag = MultitaskerTag(door.Multitasker))
    PutScreenText(44, row, tag, colors.MultitaskerColor);
  if (const char* tag = EmulationTag(door.Emulation))
    PutScreenText(55, row, tag, colors.EmulationColor);
  if (door.BaudRate == 0) {
    PutScreenText(49, row, "Local", colors.SpeedColor);
  } else {
    // Right-aligned: the last digit in column 53.
    std::string speed = IntToText(door.BaudRate);
    PutScreenText(static_cast<uint8_t>(54 - speed.size()), row, speed, colors.SpeedColor);
  }
}

}  // namespace

void PutScreenText(uint8_t column, uint8_t row, const std::string& text, uint8_t attribute) {
  if (column == 0 || row == 0) return;
  int cell = (row - 1) * platform::kColumns + (column - 1);
  for (char c : text) {
    if (cell >= platform::kCellCount) return;
    platform::PokeCell(cell++, static_cast<uint8_t>(c), attribute);
  }
}

void DrawStatusLine() {
  DoorState& door = Door();
  platform::LocalConsole& console = platform::Console();
  int column = console.WhereX();
  int row = console.WhereY();
  FitWindow(row);
  console.GotoXY(column, row);
  if (door.StatusRowDrawn != door.StatusRow) {
    if (door.StatusRowDrawn != 0)
      PutScreenText(1, door.StatusRowDrawn, Blanks80(), kPlainAttribute);
    door.StatusRowDrawn = door.StatusRow;
  }
  if (door.StatusRow != 0) DrawBar(door);
  console.GotoXY(column, row);
}

std::string FormatTimeLeft() {
  int64_t value = Door().SecondsLeft;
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
