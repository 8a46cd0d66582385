#pragma once
// What every program of the house does with "--help" or "-h" as its first argument.
namespace platform {

// True when the first argument asks for help: the usage has then been written to
// standard output and `exitCode` says how that went (0, or 1 when it could not be
// written).
bool AnswerHelp(int argc, char** argv, const char* usage, int& exitCode);

}  // namespace platform
