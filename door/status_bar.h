#pragma once
// The local status bar and direct writes into the screen's cells.
#include <cstdint>
#include <string>

#include "platform/screen/screen_units.h"

namespace door {

// Stores the text in consecutive cells from (column, row), counted from 1; no cursor
// move, no window, no scrolling. Column or row 0 (or below) writes nothing.
void PutScreenText(platform::ScreenColumn column, platform::ScreenRow row, const std::string& text,
                   platform::TextAttribute attribute);
// Fits the local window around StatusRow and draws the bar.
void DrawStatusLine();
// DrawStatusLine when StatusRow has changed since the bar was last drawn.
void RedrawStatusLineIfMoved();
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

}  // namespace door
