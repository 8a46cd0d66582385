#pragma once
// What DOS and the BIOS answered on a PC, as Linux can answer it.
#include <cstdint>

namespace platform {

// Interrupt 10h function 0Fh: 3 (colour text), or 7 when NO_COLOR is set and not empty.
uint8_t VideoMode();
// Interrupt 10h function 01h. Start line 10h or more hides the cursor.
void SetCursorShape(uint8_t start, uint8_t end);
// Interrupt 16h function 12h, AL. Bit 0 (right Shift) only where the terminal can tell.
uint8_t ExtendedShiftState();

// Interrupt 21h function 30h, AL. Linux is no OS/2, so below 10.
uint8_t DosMajorVersion();
// Interrupt 21h AX=2B01h, AL: FFh means no DESQview.
uint8_t DesqviewCheck();
// Interrupt 15h AX=DE0Bh (API level) and AX=1000h (give up the slice).
void DesqviewSetApiLevel();
void DesqviewReleaseSlice();
// Interrupt 2Fh AX=1600h, AL: 00h, 01h, 80h or FFh mean no Windows.
uint8_t WindowsCheck();
// Interrupt 2Fh AX=1680h.
void WindowsReleaseSlice();

}  // namespace platform
