// vandrel: the in-game module, started by the host game as "vandrel <node>" in
// the game's directory.

#include "door/door_state.h"
#include "module/run_module.h"
#include "platform/process/command_line.h"
#include "platform/process/process_exit.h"
#include "platform/terminal/fatal_io.h"
#include "platform/terminal/terminal_display.h"

namespace {

constexpr const char* kUsage =
    "usage: vandrel NODE\n"
    "\n"
    "The saboteur's hut: an in-game module of the host door game. The game starts\n"
    "it from its module menu while a player is online, with the node number as the\n"
    "only argument, in the game's directory (the one that holds Player.Dat and the\n"
    "node's drop file Info.NODE). It reads the player from both, changes records in\n"
    "place, leaves the victim a message in Mail<record>.Dat and writes the minutes\n"
    "left back into Info.NODE when it ends. Inuse.Flg keeps other nodes out meanwhile.\n"
    "\n"
    "Environment:\n"
    "  VANDREL_COM<n>  the caller's line for port n of the drop file: stdio (the\n"
    "                  default), fd:N, connect:HOST:PORT, a device such as\n"
    "                  /dev/ttyS0, or door32:PATH; telnet: before any of these when\n"
    "                  the line carries the telnet protocol\n"
    "  VANDREL_LOG     a file to append one line per event to (off when unset)\n"
    "  NO_COLOR        when set and not empty, a monochrome local screen\n"
    "  TERM            linux: the console's own palette sequences\n"
    "\n"
    "Exit codes: 0 a normal end; 1 a bad node number or a missing drop file or\n"
    "Player.Dat; 2-5, 100, 101 a DOS-style I/O error named on the screen.\n"
    "\n"
    "The manual: man vandrel\n";

}  // namespace

int main(int argc, char** argv) {
  int helpCode = 0;
  if (platform::AnswerHelp(argc, argv, kUsage, helpCode)) return helpCode;
  platform::InstallSignalHandlers();
  platform::EndInOrderOnAllocationFailure([&] {
    platform::InitDisplay();
    door::InitDoorDefaults();
    module::RunModule(argc, argv);
  });
}
