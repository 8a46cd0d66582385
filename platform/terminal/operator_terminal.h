#pragma once
// The operator's terminal device, shared by the display (output) and the local
// keyboard (input): the controlling terminal, unless that is the caller's line.
// Absent (-1) when there is none, it was excluded or it hung up.
#include <string>
#include <string_view>

namespace platform {

// Opens /dev/tty on first use (non-blocking, its own file description).
int OperatorTerminalFd();
// True when `fd` is the same terminal device as the operator's.
bool IsOperatorTerminal(int fd);
// Remembers `fd`'s device as the caller's; drops the operator's terminal when
// it is that device. True when it was dropped.
bool ExcludeOperatorDevice(int fd);
// True when `fd` is a device named by ExcludeOperatorDevice.
bool IsExcludedDevice(int fd);
// True when `fd` is the same open file as one ExcludeOperatorDevice named (a
// dup of the caller's socket or tty, whatever its number).
bool IsLineDescriptor(int fd);
// A hang-up was seen: the terminal is given up (modes restored if possible).
void OperatorTerminalLost();
// True when there was an operator's terminal and it was lost to a hang-up.
bool OperatorTerminalGone();
// After a SIGHUP: true when its cause is the operator's controlling terminal going
// away (it reads as hung up now, or was lost to a hang-up already). The terminal is
// then given up and the signal forgotten, once; any later SIGHUP is not claimed.
bool ClaimHangupForOperatorTerminal();

// Raw mode for keys and drawing; the modes found are put back by RestoreModes.
bool EnterRawMode();
void RestoreModes();

// Writes all bytes, waiting a little when the terminal is slow. False when some
// were not written (the terminal stalled or is gone).
bool WriteOperatorTerminal(std::string_view bytes);
// Writes what the terminal takes without waiting and removes that from `bytes`.
// False when the terminal is gone.
bool WriteOperatorTerminalNow(std::string& bytes);

// Input the display read (while probing) that belongs to the keyboard.
void KeepOperatorInput(std::string_view bytes);
std::string TakeOperatorInput();

}  // namespace platform
