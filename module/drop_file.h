#pragma once
// Text-file pieces of the drop file: lines in, lines out, the minutes left, and
// replacing a file so that a crash or a full disk never leaves it half written.
#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/process/dos_files.h"

inline constexpr size_t kDropFileLines = 14;

// The first count lines of a text (CR LF or a bare LF ends a line), each cut to
// 255 characters; missing lines are empty.
std::vector<std::string> SplitTextLines(const std::string& text, size_t count);
// The line end a text uses, decided by its first one: "\n" when that is a bare LF,
// otherwise (also for a text with none) "\r\n".
std::string LineEndOf(const std::string& text);
// Each line followed by lineEnd.
std::string JoinTextLines(const std::vector<std::string>& lines,
                          const std::string& lineEnd = "\r\n");
// Whole minutes of a [-]HH:MM:SS time-left text, by its fixed character positions.
std::string MinutesFromTimeText(const std::string& timeLeft);

using WriteFunction = ssize_t (*)(int, const void*, size_t);
// Writes bytes to a temporary file beside path, flushes it to disk and renames it
// over path, keeping path's permissions. Returns 0, or the DOS error number with
// path left as it was.
int ReplaceFileAtomically(const std::string& path, const std::string& bytes,
                          WriteFunction writeFn = nullptr);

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
