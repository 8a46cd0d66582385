#pragma once
// The node number from the command line.

// 1 to 3 of the digits 1-9 (a longer run is cut to 3); anything else ends with
// a message and code 1.
void ReadNodeNumber(int argc, char** argv);
