// Inuse.Flg: one lock for all nodes, taken by creating the file only if it does
// not exist, so that two nodes can never both believe they hold it.
#include "module/node_lock.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "door/door_output.h"
#include "door/key_input.h"
#include "module/activity_log.h"
#include "module/module_state.h"
#include "platform/process/dos_files.h"
#include "platform/process/process_exit.h"
#include "platform/terminal/fatal_io.h"

namespace {

constexpr const char* kLockFileName = "Inuse.Flg";

[[noreturn]] void ShowLockScreen() {
  DoorClearScreen();
  DoorSetColor(2);
  DoorWriteLn("You found that there is someone inside the hut,", 1);
  DoorWriteLn("and guess that you better not disturb them.", 1);
  DoorSetColor(1);
  DoorWriteLn("(Someone in another node is using this IGM !)", 1);
  DoorGetKey();
  platform::NoteEndReason("the hut is in use on another node");
  platform::EndProcess(0);
}

}  // namespace

void TakeNodeLock() {
  ModuleState& m = Module();
  std::string path = platform::DosPath(kLockFileName);
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) {
    if (errno == EEXIST) {
      m.LockOwner = false;
      LogActivity("lock found held (" + std::string(kLockFileName) + ")");
      ShowLockScreen();
    }
    platform::FatalIoError(platform::DosErrorFromErrno(errno, platform::FileOp::kCreate),
                           kLockFileName);
  }
  // Owned from here, so that even a failing close releases it on the way out.
  m.LockOwner = true;
  m.LockPath = path;
  if (close(fd) != 0)
    platform::FatalIoError(platform::DosErrorFromErrno(errno, platform::FileOp::kClose),
                           kLockFileName);
}

void ReleaseNodeLock() {
  ModuleState& m = Module();
  if (!m.LockOwner) return;
  m.LockOwner = false;
  if (unlink(m.LockPath.c_str()) != 0)
    platform::FatalIoError(platform::DosErrorFromErrno(errno, platform::FileOp::kDelete),
                           kLockFileName);
}
