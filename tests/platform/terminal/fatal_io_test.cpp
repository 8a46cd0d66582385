// A fatal I/O error ends the process with the DOS error number; memory run out
// ends it in order with its run-time error number.
#include "platform/terminal/fatal_io.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <new>
#include <string>

#include "platform/process/dos_files.h"
#include "platform/process/process_exit.h"
#include "platform/screen/screen_cells.h"

namespace platform {
namespace {

TEST(FatalIo, EndsWithTheNumber) {
  EXPECT_EXIT(FatalIoError(kDiskWriteError, "Info.1"), ::testing::ExitedWithCode(101), "");
}

// Says it ran, and what the local screen shows by then.
void SayTheExitProcedureRan() {
  std::string text = "exit procedure ran, screen:";
  const ScreenCells& screen = VideoMemory();
  for (int row = 1; row <= kRows; ++row)
    for (int column = 1; column <= kColumns; ++column)
      text += static_cast<char>(screen.At(ScreenColumn(column), ScreenRow(row)).ch);
  if (write(STDERR_FILENO, text.data(), text.size()) < 0) _exit(2);
}

void RunOutOfMemoryDeepDown() {
  RegisterExitProcedure(SayTheExitProcedureRan);
  EndInOrderOnAllocationFailure([] {
    auto deeper = [] { throw std::bad_alloc(); };  // what a failing new throws
    deeper();
  });
  EndProcess(0);
}

TEST(FatalIo, MemoryRunOutEndsThroughTheExitProcedureNotAnAbort) {
  EXPECT_EXIT(RunOutOfMemoryDeepDown(), ::testing::ExitedWithCode(kOutOfMemoryExitCode),
              "exit procedure ran, screen:.*Runtime error 203: out of memory");
}

}  // namespace
}  // namespace platform
