#include "platform/process/dos_files.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

// DosPath's search; `listError` gets errno when the directory cannot be listed.
std::string FindDosName(std::string_view name, int& listError) {
  std::string wanted(name);
  listError = 0;
  if (wanted.find('/') != std::string::npos) return wanted;
  DIR* dir = opendir(".");
  if (!dir) {
    listError = errno;
    return wanted;
  }
  std::string found = wanted;
  bool exact = false;
  while (dirent* entry = readdir(dir)) {
    if (strcasecmp(entry->d_name, wanted.c_str()) != 0) continue;
    if (wanted == entry->d_name) exact = true;
    if (!exact) found = entry->d_name;
  }
  closedir(dir);
  return exact ? wanted : found;
}

}  // namespace

std::string DosPath(std::string_view name) {
  int listError = 0;
  return FindDosName(name, listError);
}

int OpenDosFile(std::string_view name, int flags, OpenFailure& failure) {
  int listError = 0;
  std::string path = FindDosName(name, listError);
  int fd = open(path.c_str(), flags | O_CLOEXEC);
  if (fd >= 0) {
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISDIR(st.st_mode)) return fd;
    // Read-only opens of a directory succeed; its reads would fail later, unexplained.
    close(fd);
    failure = {EISDIR, false};
    return -1;
  }
  failure = {errno, false};
  // Not found may only mean that the other spellings could not be looked for.
  if (failure.error == ENOENT && listError != 0) failure = {listError, true};
  if (failure.error == EACCES && access(".", X_OK) != 0) failure.directory = true;
  return -1;
}

int DosErrorFromErrno(int err, FileOp op) {
  switch (err) {
    case ENOENT:
      return op == FileOp::kOpen || op == FileOp::kDelete ? kFileNotFound : kPathNotFound;
    case ENOTDIR:
      return kPathNotFound;
    case EMFILE:
    case ENFILE:
      return kTooManyOpenFiles;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
    case EEXIST:
    case ELOOP:  // a link refused by O_NOFOLLOW
      return kAccessDenied;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      return kDiskWriteError;
    default:
      return op == FileOp::kRead ? kDiskReadError : kDiskWriteError;
  }
}

std::string DosErrorText(int code) {
  switch (code) {
    case kFileNotFound:
      return "File not found";
    case kPathNotFound:
      return "Path not found";
    case kTooManyOpenFiles:
      return "Too many open files";
    case kAccessDenied:
      return "File access denied";
    case kDiskReadError:
      return "Disk read error";
    case kDiskWriteError:
      return "Disk write error";
    default:
      return "I/O error";
  }
}

}  // namespace platform
