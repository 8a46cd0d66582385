// vandrel: the in-game module, started by the host game as "vandrel <node>" in
// the game's directory.
#include "door/door_state.h"
#include "module/run_module.h"
#include "platform/process/process_exit.h"
#include "platform/terminal/fatal_io.h"
#include "platform/terminal/terminal_display.h"

int main(int argc, char** argv) {
  platform::InstallSignalHandlers();
  platform::EndInOrderOnAllocationFailure([&] {
    platform::InitDisplay();
    InitDoorDefaults();
    RunModule(argc, argv);
  });
}
