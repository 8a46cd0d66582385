#include "module/drop_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>

#include "door/door_state.h"
#include "door/status_bar.h"
#include "door/text_utils.h"
#include "module/host_files.h"
#include "module/module_state.h"
#include "module/node_lock.h"
#include "platform/process/dos_files.h"
#include "platform/process/file_replace.h"
#include "platform/process/process_exit.h"
#include "platform/process/retry.h"
#include "platform/process/text_lines.h"
#include "platform/process/unique_fd.h"
#include "platform/terminal/fatal_io.h"

namespace module {

using namespace door;

namespace {

// Reads until count line ends have been seen or the file ends. Returns 0 or the
// DOS error number.
int ReadLeadingText(int fd, size_t count, std::string& text) {
  char block[4096];
  size_t lineEnds = 0;
  for (;;) {
    ssize_t n = platform::RetryOnEintr([&] { return read(fd, block, sizeof block); });
    if (n < 0) return platform::DosErrorFromErrno(errno, platform::FileOp::kRead);
    if (n == 0) return 0;
    text.append(block, static_cast<size_t>(n));
    for (ssize_t i = 0; i < n; ++i)
      if (block[i] == '\n') ++lineEnds;
    if (lineEnds >= count) return 0;
  }
}

// The end for a drop file that OpenDropFileChecked did not open: the reason it
// is refused, or why it could not be opened.
[[noreturn]] void EndForUnopenedDropFile(const std::string& name, const std::string& refusal,
                                         const platform::OpenFailure& failure) {
  if (!refusal.empty()) platform::FatalRefusal(name, refusal);
  EndForFailedOpen(name, failure);
}

// Opens the drop file for reading, or ends.
int OpenDropFile(const std::string& name) {
  std::string refusal;
  platform::OpenFailure failure;
  int fd = OpenDropFileChecked(name, refusal, failure);
  if (fd < 0) EndForUnopenedDropFile(name, refusal, failure);
  return fd;
}

// The file the rewrite replaces: the drop file itself, or, for a link, the file
// it leads to, so the link stays. Empty when the name no longer leads to the
// file open as fd (changed since it was read).
std::string RewriteTarget(const std::string& path, int fd) {
  struct stat named {
  }, open{};
  if (lstat(path.c_str(), &named) != 0 || fstat(fd, &open) != 0) return "";
  std::string target = path;
  if (S_ISLNK(named.st_mode)) {
    char* real = realpath(path.c_str(), nullptr);
    if (!real) return "";
    target = real;
    free(real);
    if (lstat(target.c_str(), &named) != 0) return "";
  }
  return named.st_dev == open.st_dev && named.st_ino == open.st_ino ? target : "";
}

// Rewrites the drop file open as fd, with line 5 replaced, and closes fd.
// Returns 0 or the DOS error number.
int RewriteDropFile(platform::UniqueFd fd, const std::string& path) {
  std::string text;
  int err = ReadLeadingText(fd.Get(), kDropFileLines, text);
  std::string target = err ? "" : RewriteTarget(path, fd.Get());
  if (fd.Close() != 0 && err == 0)
    err = platform::DosErrorFromErrno(errno, platform::FileOp::kClose);
  if (err) return err;
  if (target.empty()) return platform::kAccessDenied;
  std::vector<std::string> lines = platform::SplitTextLines(text, kDropFileLines);
  // Minutes the door never counted (an end while it was opening) are handed back
  // as they came.
  if (TheModule().DoorCounting) lines[4] = MinutesLeftText();
  // A host game on Linux may write LF alone: its file stays as it wrote it.
  return platform::ReplaceFileAtomically(target,
                                         platform::JoinTextLines(lines, platform::LineEndOf(text)));
}

}  // namespace

int OpenDropFileChecked(const std::string& name, std::string& refusal,
                        platform::OpenFailure& failure) {
  refusal.clear();
  // Non-blocking, so that a FIFO in its place cannot hold the node up.
  int fd = platform::OpenDosFile(name, O_RDONLY | O_NONBLOCK, failure);
  if (fd < 0) return -1;
  std::string path = platform::DosPath(name);
  struct stat named {
  }, st{};
  if (lstat(path.c_str(), &named) != 0 || fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    refusal = path + " is not a regular file: refused";
  } else if (S_ISLNK(named.st_mode) && named.st_uid != 0 && named.st_uid != geteuid() &&
             named.st_uid != st.st_uid) {
    // As the kernel's protected links: whoever made the link must own its target,
    // or any user who may write here could have a node rewrite any file.
    refusal = path + " is a link made by another user to a file not theirs: refused";
  }
  if (refusal.empty()) return fd;
  close(fd);
  return -1;
}

std::string MinutesFromTimeText(const std::string& timeLeft) {
  auto field = [&](size_t first) {
    return first < timeLeft.size() ? TextToNumber(timeLeft.substr(first, 2)) : 0;
  };
  // 32-bit arithmetic as the door counts; the door never holds more than 60000 s.
  int64_t total = int64_t{field(0)} * 3600 + int64_t{field(3)} * 60 + field(6);
  return IntToText(static_cast<int32_t>(total / 60));
}

std::string DropFileName() {
  return "Info." + TheModule().NodeNumber;
}

void ReadDropFile() {
  std::string name = DropFileName();
  int fd = OpenDropFile(name);
  std::string text;
  int err = ReadLeadingText(fd, 10, text);
  if (err) platform::FatalIoError(err, name);
  ModuleState& m = TheModule();
  if (m.ExitReserveFd >= 0) close(m.ExitReserveFd);
  m.ExitReserveFd = fd;
  std::vector<std::string> lines = platform::SplitTextLines(text, 10);
  m.PlayerRealName = lines[6] + " " + lines[7];
  if (m.PlayerRealName.size() > kMaxText) m.PlayerRealName.resize(kMaxText);
  m.PlayerHandle = lines[5];
  m.PlayerIndex = TextToNumber(lines[0]);
  m.PortNumber = static_cast<uint8_t>(TextToNumber(lines[8]));
  m.ConnectSpeed = TextToNumber(lines[9]);
  m.MinutesLeft = TextToNumber(lines[4]);
}

std::string MinutesLeftText() {
  const ModuleState& m = TheModule();
  int64_t given = int64_t{m.MinutesLeft} * 60;
  if (given == m.SecondsAtOpen) return MinutesFromTimeText(FormatTimeLeft());
  // The door was handed fewer seconds (or a time over by less) than the drop
  // file gave: hand back what was given less what was used, not what the door
  // could hold.
  int64_t used = int64_t{m.SecondsAtOpen} - TheDoor().SecondsLeft;
  int64_t minutes = (given - used) / 60;
  return IntToText(static_cast<int32_t>(std::clamp<int64_t>(minutes, INT32_MIN, INT32_MAX)));
}

void IgmExit() {
  std::string name = DropFileName();
  ModuleState& m = TheModule();
  if (m.ExitReserveFd >= 0) close(m.ExitReserveFd);
  m.ExitReserveFd = -1;
  std::string path = platform::DosPath(name);
  std::string refusal;
  platform::OpenFailure failure;
  int fd = OpenDropFileChecked(name, refusal, failure);
  if (fd < 0) {
    // A leaked lock would keep every node out.
    ReleaseNodeLock();
    EndForUnopenedDropFile(name, refusal, failure);
  }
  int err = RewriteDropFile(platform::UniqueFd(fd), path);
  ReleaseNodeLock();
  if (err) platform::FatalIoError(err, name);
}

}  // namespace module
