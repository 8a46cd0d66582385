#pragma once
// The run-length encoded text-mode picture, drawn straight into video memory.
//
// Bytes 32-255 are characters. Control codes: 0-15 set the foreground, 16-23 the
// background, 24 starts the next row at the picture's first column, 25 n writes
// n+1 spaces, 26 n c writes n+1 copies of c (any byte, so the only way to show a
// code below 32), 27 toggles blink, 28-31 do nothing. The attribute starts at 0.
#include <cstdint>

namespace bbsad {

// The control codes that take part in rows and runs.
inline constexpr uint8_t kNextRow = 24;
inline constexpr uint8_t kSpaceRun = 25;
inline constexpr uint8_t kCharRun = 26;
inline constexpr uint8_t kToggleBlink = 27;

// destination: the cell number (0 = column 1, row 1) of the picture's first cell.
// Cells past the end of the screen are not written; a run whose operands would
// lie past the end of the source ends the picture.
void UnpackScreenImage(const uint8_t* source, int destination, uint16_t length);

}  // namespace bbsad
