#include "platform/process/file_replace.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "platform/process/dos_files.h"
#include "platform/process/retry.h"

namespace platform {

int ReplaceFileAtomically(const std::string& path, const std::string& bytes,
                          WriteFunction writeFn) {
  if (!writeFn) writeFn = ::write;
  size_t slash = path.rfind('/');
  std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
  std::string dir = slash == std::string::npos ? "" : path.substr(0, slash + 1);
  std::string temp = dir + "." + base + ".XXXXXX";
  int fd = mkostemp(temp.data(), O_CLOEXEC);
  if (fd < 0) return DosErrorFromErrno(errno, FileOp::kCreate);

  int err = 0;
  auto fail = [&](FileOp op) {
    if (!err) err = DosErrorFromErrno(errno, op);
  };
  struct stat st {};
  if (stat(path.c_str(), &st) == 0) {
    if (fchmod(fd, st.st_mode & 07777) != 0) fail(FileOp::kWrite);
    // Only root may give the file back to its owner; others own what they write.
    if (fchown(fd, st.st_uid, st.st_gid) != 0) errno = 0;
  }
  for (size_t done = 0; !err && done < bytes.size();) {
    ssize_t n = RetryOnEintr([&] { return writeFn(fd, bytes.data() + done, bytes.size() - done); });
    if (n < 0) fail(FileOp::kWrite);
    if (n == 0) err = kDiskWriteError;
    if (n > 0) done += static_cast<size_t>(n);
  }
  if (!err && fsync(fd) != 0) fail(FileOp::kWrite);
  if (close(fd) != 0) fail(FileOp::kClose);
  if (!err && rename(temp.c_str(), path.c_str()) != 0) fail(FileOp::kWrite);
  if (err) {
    unlink(temp.c_str());
    return err;
  }
  // The rename itself reaches the disk with the directory.
  int dirFd = open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dirFd >= 0) {
    fsync(dirFd);
    close(dirFd);
  }
  return 0;
}

}  // namespace platform
