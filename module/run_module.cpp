#include "module/run_module.h"

#include <algorithm>
#include <climits>

#include "door/door_output.h"
#include "door/door_state.h"
#include "door/open_close.h"
#include "door/watch_summary.h"
#include "module/activity_log.h"
#include "module/drop_file.h"
#include "module/menus.h"
#include "module/module_state.h"
#include "module/node_lock.h"
#include "module/node_number.h"
#include "module/player_file.h"
#include "platform/process/process_exit.h"
#include "platform/process/waits.h"
#include "platform/terminal/console_report.h"

namespace module {

using namespace door;

namespace {

// The drop file's minutes as the seconds the door is handed, bounded before any
// arithmetic to what its counters can take: above its most it takes its maximum
// anyway, and a time over long ago is held as over by the most it counts, so
// the seconds it subtracts while the call ends can never overflow.
int32_t MinutesToSeconds(int32_t minutes) {
  int64_t seconds = int64_t{minutes} * 60;
  return static_cast<int32_t>(std::clamp<int64_t>(seconds, -kMostDoorSeconds, INT32_MAX));
}

// The call goes on unwatched; the sysop learns why from the console and the log.
void ReportUnwatchable(const std::string& why) {
  if (why.empty()) return;
  platform::ConsoleReport(why);
  LogActivity(why);
}

}  // namespace

void InitModule() {
  TheDoor().InactivityLimit = 380;
  TheModule().TargetIndex = 0;
  platform::RegisterExitProcedure(IgmExit);
}

void ShowTitle() {
  DoorClearScreen();
  DoorSetColor(platform::TextAttribute(14));
  DoorWriteLn(" The Vandrel ", 1);
  DoorSetColor(platform::TextAttribute(2));
  DoorWriteLn(" A saboteur for hire, deep in the forest.", 2);
  DoorWriteLn("Please inform me if you spot any bugs!", 1);
  platform::Delay(platform::Milliseconds(1250));
}

void RunModule(int argc, char** argv) {
  StartActivityLog();
  ReadNodeNumber(argc, argv);
  ReportUnwatchable(StartPublishingNodeScreen(TheModule().NodeNumber));
  ReadDropFile();
  ReadCurrentPlayer();
  LogActivity("start, speed " + std::to_string(TheModule().ConnectSpeed) + ", " +
              std::to_string(TheModule().MinutesLeft) + " minutes left");
  InitModule();
  ModuleState& m = TheModule();
  OpenDoor(m.PortNumber, m.ConnectSpeed, m.PlayerRealName, m.PlayerHandle,
           MinutesToSeconds(m.MinutesLeft), TerminalEmulation::kAnsi, 25);
  m.SecondsAtOpen = TheDoor().SecondsLeft;
  m.DoorCounting = true;
  ShowTitle();
  TakeNodeLock();
  ForestLoop();
  platform::NoteEndReason("the player left");
  CloseDoor();
}

}  // namespace module
