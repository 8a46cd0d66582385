#pragma once
// Opening the host game's files. A file that is not there is "<name> not found !"
// with code 1; one that is there but cannot be opened (not this user's to read
// or write, a directory in its place, no descriptor left, a game directory that
// cannot be searched) is the fatal I/O error, naming the cause.
#include <string>

#include "platform/process/dos_files.h"

namespace module {

// Reports why `name` could not be opened and ends with the code that goes with it.
[[noreturn]] void EndForFailedOpen(const std::string& name, const platform::OpenFailure& failure);

// Opens `name` in the game directory, or ends the process as EndForFailedOpen does.
int OpenHostFileOrEnd(const std::string& name, int flags);

}  // namespace module
