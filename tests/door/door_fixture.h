#pragma once
// A door on fakes: clock, local keyboard and line are the test's, the screen and
// the door state start fresh for every test.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <string>

#include "door/door_clock.h"
#include "door/door_state.h"
#include "door/open_close.h"
#include "fakes/fake_clock.h"
#include "fakes/fake_keyboard.h"
#include "fakes/fake_serial.h"
#include "platform/line/line_state.h"
#include "platform/line/serial_standin.h"
#include "platform/process/process_exit.h"
#include "platform/screen/local_console.h"
#include "platform/screen/screen_cells.h"
#include "platform/terminal/terminal_keyboard.h"
#include "support/child_end.h"
#include "support/platform_reset.h"

namespace doortest {

// Plain DOS on a colour screen, right Shift up.
inline door::StartAnswers PlainDos() {
  return door::StartAnswers{
      [] { return uint8_t{5}; },    [] { return uint8_t{0xFF}; }, [] {},
      [] { return uint8_t{0x00}; }, [] { return uint8_t{0}; },    [] { return uint8_t{3}; }};
}

inline std::string RowText(int row, int from = 1, int to = platform::kColumns) {
  std::string text;
  for (int col = from; col <= to; ++col)
    text += static_cast<char>(
        platform::VideoMemory().At(platform::ScreenColumn(col), platform::ScreenRow(row)).ch);
  return text;
}
inline uint8_t AttrAt(int col, int row) {
  return platform::VideoMemory().At(platform::ScreenColumn(col), platform::ScreenRow(row)).attr;
}

// How a process run in a child ended, and what its exit procedure reported.
struct ChildEnd {
  int code = -1;  // exit code, 128 + signal when killed
  std::string report;
};

namespace detail {
inline int& ReportFd() {
  static int fd = -1;
  return fd;
}
inline std::function<std::string()>& Reporter() {
  static std::function<std::string()> reporter;
  return reporter;
}
inline void WriteReport() {
  std::string report = Reporter() ? Reporter()() : "";
  const char* p = report.data();
  size_t left = report.size();
  while (left > 0) {
    ssize_t n = write(ReportFd(), p, left);
    if (n <= 0) break;
    p += n;
    left -= static_cast<size_t>(n);
  }
}
}  // namespace detail

// Runs body in a forked child whose end goes through the real exit path; the
// exit procedure hands back report(). A body that returns ends with code 99.
inline ChildEnd RunToEnd(const std::function<void()>& body,
                         const std::function<std::string()>& report) {
  int fds[2];
  if (pipe(fds) != 0) return {};
  fflush(nullptr);
  pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    detail::ReportFd() = fds[1];
    detail::Reporter() = report;
    platform::RegisterExitProcedure(detail::WriteReport);
    body();
    platform::EndProcess(99);
  }
  close(fds[1]);
  ChildEnd end;
  char buffer[4096];
  ssize_t n;
  while ((n = read(fds[0], buffer, sizeof buffer)) > 0) end.report.append(buffer, n);
  close(fds[0]);
  end.code = platform_test::WaitForEnd(pid);
  return end;
}

class DoorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::ResetForTests();
    door::ResetDoorForTests();
    platform::SetClock(&clock_);
    platform::SetKeyboard(&keys_);
    platform::SetFossil(&line_);
    platform::Console().SetBellHandler([this] { ++bells_; });
    door::InitDoorDefaults(PlainDos());
  }
  // Nothing of the fakes stays in force once they are gone.
  void TearDown() override {
    platform::ResetForTests();
    door::ResetDoorForTests();
  }

  // The module's call: ANSI, bar on row 25.
  void OpenRemote(int32_t seconds = 600, uint8_t statusRow = 25) {
    door::OpenDoor(1, 2400, "John Smith", "Gandalf", seconds, door::TerminalEmulation::kAnsi,
                   statusRow);
    line_.calls.clear();
  }
  void OpenLocal(int32_t seconds = 600, uint8_t statusRow = 25) {
    door::OpenDoor(1, 0, "John Smith", "Gandalf", seconds, door::TerminalEmulation::kAnsi,
                   statusRow);
  }

  fakes::FakeClock clock_;
  fakes::FakeKeyboard keys_{clock_};
  fakes::FakeSerial line_{clock_};
  int bells_ = 0;
};

}  // namespace doortest
