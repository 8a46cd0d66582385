// Temporary: lets the tree link while the display, keyboard, serial and VGA
// pieces are written. Each piece removes its part from here.
#include "platform/display.h"
#include "platform/keyboard.h"
#include "platform/serial_driver.h"
#include "platform/vga_dac.h"
