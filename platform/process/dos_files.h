#pragma once
// DOS-style file services: names found case-insensitively, DOS error numbers.
#include <string>
#include <string_view>

namespace platform {

enum DosError {
  kFileNotFound = 2,
  kPathNotFound = 3,
  kTooManyOpenFiles = 4,
  kAccessDenied = 5,
  kDiskReadError = 100,
  kDiskWriteError = 101,
};

enum class FileOp { kOpen, kCreate, kRead, kWrite, kClose, kDelete, kSeek };

// The name under which the file exists in the current directory, matched without
// regard to case; the name itself when no such file exists (new files keep it).
std::string DosPath(std::string_view name);

// Why OpenDosFile failed: errno's value, and whether it was the directory that
// refused (it cannot be searched, or not listed to find another spelling).
struct OpenFailure {
  int error = 0;
  bool directory = false;
};
// Opens a file of the current directory under DosPath's name (close-on-exec);
// a directory in the file's place fails with EISDIR. -1 with `failure` set when
// it cannot be opened.
int OpenDosFile(std::string_view name, int flags, OpenFailure& failure);
// The DOS error number for an errno of the given operation.
int DosErrorFromErrno(int err, FileOp op);
std::string DosErrorText(int code);

}  // namespace platform
