// A fatal I/O error ends the process with the DOS error number.
#include "platform/terminal/fatal_io.h"

#include <gtest/gtest.h>

#include "platform/process/dos_files.h"

namespace platform {
namespace {

TEST(FatalIo, EndsWithTheNumber) {
  EXPECT_EXIT(FatalIoError(kDiskWriteError, "Info.1"), ::testing::ExitedWithCode(101), "");
}

}  // namespace
}  // namespace platform
