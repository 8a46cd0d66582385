#pragma once
// The drop file: read at the start, rewritten with the minutes left at the end.
#include <cstddef>
#include <string>

#include "platform/process/dos_files.h"

namespace module {

inline constexpr size_t kDropFileLines = 14;

// Whole minutes of a [-]HH:MM:SS time-left text, by its fixed character positions.
std::string MinutesFromTimeText(const std::string& timeLeft);

// Opens the drop file at path for reading. It may be a link (hosts link each
// node's file into the game directory), but only to a regular file, and only a
// link made by root, by us or by the target's owner. -1 when it cannot be opened
// (refusal empty, failure says why) or is refused (refusal says why).
int OpenDropFileChecked(const std::string& name, std::string& refusal,
                        platform::OpenFailure& failure);

// The drop file's name for this node: "Info." and the node number.
std::string DropFileName();
// Reads lines 1 and 5-10 into the module's state; a missing file ends with the
// not-found message and code 1.
void ReadDropFile();
// Line 5 as written back at exit: the minutes the caller has left.
std::string MinutesLeftText();
// The exit procedure: the drop file rewritten with the minutes left, the lock
// released when this process took it.
void IgmExit();

}  // namespace module
