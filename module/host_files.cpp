#include "module/host_files.h"

#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>

#include "platform/process/process_exit.h"
#include "platform/terminal/console_report.h"
#include "platform/terminal/fatal_io.h"

namespace module {

namespace {

std::string CurrentDirectory() {
  char path[PATH_MAX];
  return getcwd(path, sizeof path) ? std::string(path) : std::string(".");
}

int ReportFailedOpen(const std::string& name, const platform::OpenFailure& failure) {
  if (failure.error == ENOENT && !failure.directory) {
    platform::ConsoleReport(name + " not found !");
    platform::NoteEndReason(name + " not found");
    return 1;
  }
  std::string cause = std::strerror(failure.error);
  if (failure.directory) cause = "the game directory " + CurrentDirectory() + ": " + cause;
  return platform::ReportIoError(
      platform::DosErrorFromErrno(failure.error, platform::FileOp::kOpen), name, cause);
}

}  // namespace

void EndForFailedOpen(const std::string& name, const platform::OpenFailure& failure) {
  platform::EndProcess(ReportFailedOpen(name, failure));
}

int OpenHostFileOrEnd(const std::string& name, int flags) {
  platform::OpenFailure failure;
  int fd = platform::OpenDosFile(name, flags, failure);
  if (fd < 0) EndForFailedOpen(name, failure);
  return fd;
}

}  // namespace module
