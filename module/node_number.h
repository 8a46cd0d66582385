#pragma once

namespace module {

// The node number from the command line.

// 1 to 999 in plain decimal (a longer run of digits is cut to its first three);
// no argument, 0, a leading zero or any other character ends with a message and
// code 1.
void ReadNodeNumber(int argc, char** argv);

}  // namespace module
