// One reset leaves every room of the platform as a test expects to find it.
#include "platform/line/line_state.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>

#include "fakes/fake_clock.h"
#include "fakes/fake_keyboard.h"
#include "fakes/fake_serial.h"
#include "platform/process/event_loop.h"
#include "platform/process/process_exit.h"
#include "platform/process/process_state.h"
#include "platform/process/signal_flags.h"
#include "platform/process/waits.h"
#include "platform/screen/local_console.h"
#include "platform/screen/screen_cells.h"
#include "platform/screen/vga_dac.h"
#include "platform/terminal/terminal_display.h"
#include "platform/terminal/terminal_keyboard.h"
#include "platform/terminal/terminal_state.h"
#include "support/console_window.h"
#include "support/platform_reset.h"

namespace platform {
namespace {

void NoProcedure() {}

TEST(ResetForTests, LeavesNothingOfTheLastTestInAnyRoom) {
  fakes::FakeClock clock;
  fakes::FakeKeyboard keys(clock);
  fakes::FakeSerial line(clock);
  int hooks_run = 0;
  SetClock(&clock);
  SetKeyboard(&keys);
  SetFossil(&line);
  SetBeforeWaitStep(BeforeWaitStep::kPublishToWatchers, [&] { ++hooks_run; });
  SetWaitSource("left over", {.due_in = [](WaitFor) { return Milliseconds(0); }});
  AddCleanup([] {});
  RegisterExitProcedure(NoProcedure);
  Signals().hangup = 1;
  Signals().terminate = SIGTERM;
  Console().SetWindow(ScreenColumn(10), ScreenRow(5), ScreenColumn(20), ScreenRow(8));
  Console().SetTextAttr(TextAttribute(0x1E));
  Console().WriteText("left over");
  PortOut(kDacWriteIndexPort, 1);
  PortOut(kDacDataPort, 63);
  TheTerminal().keyboard.watcher_codes.push_back('k');

  ResetForTests();

  EXPECT_EQ(&TheClock(), &TheProcess().system_clock);
  Keyboard* keyboard = &LocalKeyboard();
  EXPECT_EQ(keyboard, TheTerminal().keyboard.headless.get()) << "no terminal: the piped keys";
  EXPECT_EQ(&Fossil(), &TheLine().stand_in);
  BeforeWait();
  EXPECT_TRUE(TheProcess().loop.sources.empty());
  EXPECT_EQ(hooks_run, 0) << "the old test's wait step is gone";
  EXPECT_TRUE(TheProcess().cleanups.empty());
  EXPECT_EQ(TheProcess().exit_procedure, nullptr);
  EXPECT_FALSE(HangupReceived());
  EXPECT_FALSE(TerminateReceived());
  EXPECT_EQ(VideoMemory(), ScreenCells{});
  TextWindow window = support::WindowReached();
  EXPECT_EQ(window.left, ScreenColumn(1));
  EXPECT_EQ(window.top, ScreenRow(1));
  EXPECT_EQ(window.right, ScreenColumn(kColumns));
  EXPECT_EQ(window.bottom, ScreenRow(kRows));
  EXPECT_EQ(Console().TextAttr(), TextAttribute(0x07));
  EXPECT_EQ(CurrentDac(), DefaultVgaPalette());
  EXPECT_TRUE(TheTerminal().keyboard.watcher_codes.empty());
}

TEST(ResetForTests, LeavesTheDisplayHeadlessAndStarted) {
  ResetForTests();
  EXPECT_TRUE(DisplayHeadless());
  EXPECT_TRUE(DisplayStarted());
  // A handler a test sets stays when the code under test starts the display.
  int bells = 0;
  Console().SetBellHandler([&] { ++bells; });
  StartDisplay();
  Console().WriteChar(7);
  EXPECT_EQ(bells, 1);
  ResetForTests();
}

TEST(ResetForTests, TheConsoleStillWritesToTheVideoMemory) {
  ResetForTests();
  Console().WriteText("A");
  EXPECT_EQ(VideoMemory().At(ScreenColumn(1), ScreenRow(1)).ch, 'A');
  ResetForTests();
  EXPECT_EQ(VideoMemory().At(ScreenColumn(1), ScreenRow(1)).ch, ' ');
  Console().WriteText("B");
  EXPECT_EQ(VideoMemory().At(ScreenColumn(1), ScreenRow(1)).ch, 'B')
      << "the rebuilt console writes where it did";
}

void WriteX() {
  if (write(STDERR_FILENO, "x", 1) != 1) _exit(3);
}

// atexit(3) keeps what it was given, across resets too: each function runs once.
TEST(ResetForTests, AnAtExitFunctionRunsOnceAcrossResets) {
  EXPECT_EXIT(
      {
        AtProcessExit(WriteX);
        AtProcessExit(WriteX);
        ResetForTests();
        AtProcessExit(WriteX);
        exit(0);
      },
      ::testing::ExitedWithCode(0), "^x$");
}

}  // namespace
}  // namespace platform
