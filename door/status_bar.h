#pragma once
// The local status bar and direct writes into the screen's cells.
#include <array>
#include <cstdint>
#include <string>

#include "door/door_state.h"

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
  uint8_t column;  // first column, from 1
  uint8_t width;   // cells its text is cut, padded or aligned to
  uint8_t StatusColors::*color;
  uint8_t StatusColors::*alertColor;  // the live fields' warning colour
};

// A later field overwrites an earlier one where they meet: the live fields
// (idle and time left, rewritten on every pass of the key wait) lie in the
// blanks of the labels, and a long real name runs under the tags.
inline constexpr std::array<StatusField, kStatusFieldCount> kStatusFields = {{
    {2, 21, &StatusColors::HandleColor, nullptr},    // then two blanks
    {2, 21, &StatusColors::RealNameColor, nullptr},  // behind the handle piece
    {44, 4, &StatusColors::MultitaskerColor, nullptr},
    {49, 5, &StatusColors::SpeedColor, nullptr},  // right-aligned; more digits go left
    {55, 4, &StatusColors::EmulationColor, nullptr},
    {61, 13, &StatusColors::LabelColor, nullptr},
    {65, 4, &StatusColors::IdleColor, &StatusColors::IdleWarnColor},  // m:ss, not padded
    {74, 6, &StatusColors::TimeLeftColor, &StatusColors::TimeOverColor},
}};

// Stores the text in consecutive cells from (column, row), counted from 1; no cursor
// move, no window, no scrolling. Column or row 0 writes nothing.
void PutScreenText(uint8_t column, uint8_t row, const std::string& text, uint8_t attribute);
// Fits the local window around StatusRow and draws the bar.
void DrawStatusLine();
// SecondsLeft as [-]HH:MM:SS, hours not limited to two digits.
std::string FormatTimeLeft();

// The live fields. Nothing is drawn without a bar (StatusRow 0).
// Idle seconds as m:ss; warning: in the last minute before the inactivity limit.
void ShowIdleTime(int32_t idleSeconds, bool warning);
// Time left as m:ss filled to the field; at or below 0 as -m:ss in the time-over colour.
void ShowTimeLeft(int32_t secondsLeft);

// A text across the whole bar in the bar's colour (the driver's start-up lines).
void ShowOnStatusRow(const std::string& text);
// The bar's row as blanks in the plain attribute, as the door leaves it at its end.
void BlankStatusRow();
