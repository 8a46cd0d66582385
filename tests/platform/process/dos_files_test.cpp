// DOS names are found without regard to case; errors map to DOS numbers.
#include "platform/process/dos_files.h"

#include <errno.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

#include "support/temp_dir.h"

namespace platform {
namespace {

class InTempDir : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(getcwd(old_, sizeof old_));
    ASSERT_EQ(chdir(dir_.Path().c_str()), 0);
  }
  void TearDown() override { ASSERT_EQ(chdir(old_), 0); }
  void Touch(const std::string& name) { std::ofstream(name) << "x"; }
  platform_test::TempDir dir_{"dosfiles"};
  char old_[4096] = {};
};

TEST_F(InTempDir, FindsExistingFileUnderAnyCase) {
  Touch("PLAYER.DAT");
  Touch("info.1");
  EXPECT_EQ(DosPath("Player.Dat"), "PLAYER.DAT");
  EXPECT_EQ(DosPath("Info.1"), "info.1");
  EXPECT_EQ(DosPath("MAIL3.DAT"), "MAIL3.DAT");  // new files keep the given spelling
}

TEST_F(InTempDir, ExactSpellingWinsOverOtherCases) {
  Touch("Inuse.Flg");
  Touch("INUSE.FLG");
  EXPECT_EQ(DosPath("Inuse.Flg"), "Inuse.Flg");
}

TEST_F(InTempDir, OpenSaysWhyAFileCannotBeOpened) {
  Touch("PLAYER.DAT");
  ASSERT_EQ(mkdir("Info.1", 0755), 0);
  struct Case {
    const char* name;
    int error;  // 0: opened
  };
  for (const Case& c : {Case{"Player.Dat", 0}, Case{"Info.1", EISDIR}, Case{"Info.2", ENOENT}}) {
    OpenFailure failure;
    int fd = OpenDosFile(c.name, O_RDONLY, failure);
    EXPECT_EQ(fd >= 0, c.error == 0) << c.name;
    if (fd >= 0) {
      EXPECT_EQ(fcntl(fd, F_GETFD) & FD_CLOEXEC, FD_CLOEXEC) << c.name;
      close(fd);
    } else {
      EXPECT_EQ(failure.error, c.error) << c.name;
      EXPECT_FALSE(failure.directory) << c.name;
    }
  }
}

TEST(DosErrors, ErrnoMapsToDosNumbers) {
  struct Case {
    int err;
    FileOp op;
    int code;
  };
  const Case cases[] = {
      {ENOENT, FileOp::kOpen, kFileNotFound},       {ENOENT, FileOp::kCreate, kPathNotFound},
      {ENOTDIR, FileOp::kOpen, kPathNotFound},      {EMFILE, FileOp::kOpen, kTooManyOpenFiles},
      {ENFILE, FileOp::kCreate, kTooManyOpenFiles}, {EACCES, FileOp::kOpen, kAccessDenied},
      {EPERM, FileOp::kDelete, kAccessDenied},      {EROFS, FileOp::kWrite, kAccessDenied},
      {EISDIR, FileOp::kOpen, kAccessDenied},       {EEXIST, FileOp::kCreate, kAccessDenied},
      {EIO, FileOp::kRead, kDiskReadError},         {EIO, FileOp::kWrite, kDiskWriteError},
      {ENOSPC, FileOp::kWrite, kDiskWriteError},    {EDQUOT, FileOp::kClose, kDiskWriteError},
      {EFBIG, FileOp::kWrite, kDiskWriteError},
  };
  for (const Case& c : cases)
    EXPECT_EQ(DosErrorFromErrno(c.err, c.op), c.code) << "errno " << c.err;
}

}  // namespace
}  // namespace platform
