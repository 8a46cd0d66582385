#pragma once

namespace module {

// The module's start-up, main flow and end.

// Node number, drop file, player, door, title, lock, forest; never returns.
[[noreturn]] void RunModule(int argc, char** argv);
// The door's inactivity limit and the exit procedure, before the door opens.
void InitModule();
void ShowTitle();

}  // namespace module
