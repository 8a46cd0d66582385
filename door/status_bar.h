#pragma once
// The local status bar and direct writes into the screen's cells.
#include <cstdint>
#include <string>

// Stores the text in consecutive cells from (column, row), counted from 1; no cursor
// move, no window, no scrolling. Column or row 0 writes nothing.
void PutScreenText(uint8_t column, uint8_t row, const std::string& text, uint8_t attribute);
// Fits the local window around StatusRow and draws the bar.
void DrawStatusLine();
// SecondsLeft as [-]HH:MM:SS, hours not limited to two digits.
std::string FormatTimeLeft();
