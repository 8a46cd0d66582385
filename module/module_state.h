#pragma once
// Everything the module keeps for the whole run, in one place. Set once by the
// start-up steps, changed by the services; zeroed at start.
#include <cstdint>
#include <string>

#include "module/player_file.h"

namespace module {

struct ModuleState {
  std::string NodeNumber;  // 1 to 999, plain decimal
  // Drop-file values, set once by ReadDropFile. Record numbers are 32-bit so that
  // a game with more than 256 players never reaches the wrong player's record.
  int32_t PlayerIndex = 0;
  int32_t MinutesLeft = 0;
  std::string PlayerHandle;
  std::string PlayerRealName;
  uint8_t PortNumber = 0;
  int32_t ConnectSpeed = 0;
  // Set once OpenDoor has returned: from then on the door counts the time left,
  // starting from SecondsAtOpen (it holds at most 60000 seconds).
  bool DoorCounting = false;
  int32_t SecondsAtOpen = 0;

  // The drop file as read at start, held open only so that IgmExit is sure of
  // a descriptor to open it again with, however many the call took meanwhile.
  int ExitReserveFd = -1;

  bool LockOwner = false;
  std::string LockPath;  // the name the lock was created under
  int LockFd = -1;       // open, and flocked, while the lock is ours

  PlayerRecord CurrentPlayer;
  PlayerRecord TargetPlayer;
  int PlayerFile = -1;  // open only during one service or hidden bonus

  int32_t TargetIndex = 0;
  bool RefusedSelf = false;

  // The sysop's activity log (activity_log.cpp): looked for once, open when named.
  bool ActivityLogStarted = false;
  int ActivityLogFd = -1;
};

// The process's one module state.
ModuleState& TheModule();
// Back to the state at process start (an open activity log closed), for tests,
// which each start from it.
void ResetModuleForTests();

}  // namespace module
