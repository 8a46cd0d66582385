#pragma once
// Unit tests must never take over the terminal they were started from: the
// controlling terminal is named the caller's line, so the display stays headless,
// and the display is started once so that later console handlers are the tests'.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include "platform/terminal/terminal_display.h"
#include "platform/terminal/screen_watch.h"

namespace fakes {

class HeadlessDisplay : public ::testing::Environment {
 public:
  void SetUp() override {
    int fd = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (fd >= 0) {
      platform::ExcludeTerminalFromDisplay(fd);
      close(fd);
    }
    platform::StartDisplay();
    // The tests read the screen at every wait: they see it.
    platform::TreatScreenAsSeen(true);
  }
};

}  // namespace fakes
