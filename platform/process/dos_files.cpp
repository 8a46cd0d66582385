#include "platform/process/dos_files.h"

#include <dirent.h>
#include <errno.h>
#include <strings.h>

namespace platform {

std::string DosPath(std::string_view name) {
  std::string wanted(name);
  if (wanted.find('/') != std::string::npos) return wanted;
  DIR* dir = opendir(".");
  if (!dir) return wanted;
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
