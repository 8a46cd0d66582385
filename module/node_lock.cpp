// Inuse.Flg: one lock for all nodes. Whoever only looks at whether it exists
// sees what it always meant. A node inside also holds an advisory lock (flock)
// on the file and writes who it is into it; the kernel drops the flock when the
// process dies, kill -9 included, so a file with our content that nobody holds
// is a lock left behind, and the next node takes it over. An empty file, or one
// with other content (another program's lock), is respected as held.
//
// A new lock is created only if no file exists (O_EXCL), so two nodes never
// both create it; a stale one is taken over only under its flock, after
// checking that the name still leads to the same file, so two nodes finding the
// same stale lock never both get in.
#include "module/node_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdint>

#include "door/door_output.h"
#include "door/key_input.h"
#include "module/activity_log.h"
#include "module/module_state.h"
#include "platform/process/dos_files.h"
#include "platform/process/process_exit.h"
#include "platform/process/retry.h"
#include "platform/process/waits.h"
#include "platform/terminal/console_report.h"
#include "platform/terminal/fatal_io.h"

namespace module {

using namespace door;

namespace {

constexpr const char* kLockFileName = "Inuse.Flg";
constexpr size_t kLockTextLimit = 512;
// A lock removed or replaced between our looks at it is looked at again, a few
// times; a name that keeps changing under us is taken as held.
constexpr int kLookLimit = 3;
constexpr platform::Milliseconds kNotePause(1000);

[[noreturn]] void ShowLockScreen() {
  TheModule().LockOwner = false;
  LogActivity("lock found held (" + std::string(kLockFileName) + ")");
  DoorClearScreen();
  DoorSetColor(platform::TextAttribute(2));
  DoorWriteLn("You found that there is someone inside the hut,", 1);
  DoorWriteLn("and guess that you better not disturb them.", 1);
  DoorSetColor(platform::TextAttribute(1));
  DoorWriteLn("(Someone in another node is using this IGM !)", 1);
  DoorGetKey();
  platform::NoteEndReason("the hut is in use on another node");
  platform::EndProcess(0);
}

[[noreturn]] void Fatal(int err, platform::FileOp op) {
  platform::FatalOpenError(err, op, kLockFileName);
}

bool SameFile(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// The file at path is still the one open as fd.
bool PathLeadsTo(const std::string& path, int fd) {
  struct stat named {};
  struct stat open {};
  return lstat(path.c_str(), &named) == 0 && fstat(fd, &open) == 0 && SameFile(named, open);
}

std::string ReadLockText(int fd) {
  char buf[kLockTextLimit];
  ssize_t n = platform::RetryOnEintr([&] { return pread(fd, buf, sizeof buf, 0); });
  return n > 0 ? std::string(buf, static_cast<size_t>(n)) : std::string();
}

// The owner is for recovery and for the sysop's eyes; the lock itself is the
// file and its flock. A full disk leaves the file empty (respected as held, as
// any empty lock is), and the node goes in.
void WriteOwner(int fd) {
  std::string text = LockOwnerText(getpid(), LockHostName(), TheModule().NodeNumber);
  if (ftruncate(fd, 0) != 0) return;
  ssize_t n = platform::RetryOnEintr([&] { return pwrite(fd, text.data(), text.size(), 0); });
  // After a power cut the file still says it is ours, so it is recovered too.
  if (n == static_cast<ssize_t>(text.size())) fdatasync(fd);
}

// From here the lock is ours: released on every end, even a failing write.
void Own(int fd, const std::string& path) {
  ModuleState& m = TheModule();
  m.LockOwner = true;
  m.LockPath = path;
  m.LockFd = fd;
}

enum class Look { kTaken, kHeld, kGone };

// Creates the lock; kHeld when a file of that name exists.
Look Create(const std::string& path) {
  // O_EXCL never follows a link, dangling or not: the name itself must be free.
  int fd = open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (fd < 0) {
    if (errno == EEXIST) return Look::kHeld;
    Fatal(errno, platform::FileOp::kCreate);
  }
  Own(fd, path);
  // Nobody else takes the flock of a file that does not say it is ours yet.
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) Fatal(errno, platform::FileOp::kWrite);
  WriteOwner(fd);
  return Look::kTaken;
}

// Looks at an existing lock; takes it over when it is ours and nobody holds it.
Look TakeOverIfStale(const std::string& path) {
  int fd = open(path.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENOENT) return Look::kGone;
    if (errno == ELOOP) Fatal(errno, platform::FileOp::kOpen);
    return Look::kHeld;  // a directory or a file we may not open: not ours to judge
  }
  struct stat st {};
  bool ours = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && IsLockOwnerText(ReadLockText(fd));
  if (!ours || flock(fd, LOCK_EX | LOCK_NB) != 0) {
    close(fd);
    return Look::kHeld;
  }
  // The owner may have removed it between our open and our flock, and another
  // node made a new one: then ours is a file nobody uses any more.
  if (!PathLeadsTo(path, fd)) {
    close(fd);
    return Look::kGone;
  }
  std::string now = ReadLockText(fd);
  if (!IsLockOwnerText(now)) {
    close(fd);
    return Look::kHeld;
  }
  Own(fd, path);
  WriteOwner(fd);
  std::string note = "stale lock taken over (" + std::string(kLockFileName) + " left by " +
                     LockOwnerSummary(now) + ")";
  platform::ConsoleReport(note);
  LogActivity(note);
  // Long enough for the sysop to read it before the forest covers it.
  platform::Delay(kNotePause);
  return Look::kTaken;
}

// One field of a lock's text, shown to the sysop: control bytes made '?'.
std::string Field(const std::string& text, const std::string& name) {
  size_t at = text.find("\n" + name + " ");
  if (at == std::string::npos) return "?";
  at += name.size() + 2;
  std::string value = text.substr(at, text.find('\n', at) - at);
  for (char& c : value)
    if (static_cast<uint8_t>(c) < ' ' || c == 127) c = '?';
  return value;
}

}  // namespace

std::string LockOwnerText(long pid, const std::string& host, const std::string& node) {
  return std::string(kLockOwnerHeading) + "\nprogram vandrel\npid " + std::to_string(pid) +
         "\nhost " + host + "\nnode " + node + "\n";
}

bool IsLockOwnerText(const std::string& text) {
  return text.starts_with(std::string(kLockOwnerHeading) + "\n");
}

std::string LockOwnerSummary(const std::string& text) {
  return Field(text, "program") + " pid " + Field(text, "pid") + " on " + Field(text, "host") +
         ", node " + Field(text, "node");
}

std::string LockHostName() {
  char name[HOST_NAME_MAX + 1] = {};
  if (gethostname(name, sizeof name - 1) != 0 || !name[0]) return "?";
  std::string host = name;
  for (char& c : host)
    if (static_cast<uint8_t>(c) <= ' ' || c == 127) c = '?';
  return host;
}

void TakeNodeLock() {
  std::string path = platform::DosPath(kLockFileName);
  for (int look = 0; look < kLookLimit; ++look) {
    Look found = Create(path);
    if (found == Look::kHeld) found = TakeOverIfStale(path);
    if (found == Look::kTaken) return;
    if (found == Look::kHeld) ShowLockScreen();
    path = platform::DosPath(kLockFileName);  // gone: look again
  }
  ShowLockScreen();
}

void ReleaseNodeLock() {
  ModuleState& m = TheModule();
  if (!m.LockOwner) return;
  m.LockOwner = false;
  int fd = m.LockFd;
  m.LockFd = -1;
  // Removed while its flock is still held, so no node takes over a file that is
  // about to go; a name that no longer leads to our file is someone else's.
  bool ours = fd < 0 || PathLeadsTo(m.LockPath, fd);
  int err = ours && unlink(m.LockPath.c_str()) != 0 ? errno : 0;
  if (fd >= 0) close(fd);
  if (err) Fatal(err, platform::FileOp::kDelete);
}

}  // namespace module
