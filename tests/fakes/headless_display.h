#pragma once
// Unit tests must never take over the terminal they were started from: the
// platform starts from its test state, in which that terminal is the caller's
// line, the display is headless and later console handlers are the tests'.
#include <gtest/gtest.h>

#include "platform/terminal/terminal_state.h"

namespace fakes {

class HeadlessDisplay : public ::testing::Environment {
 public:
  void SetUp() override { platform::ResetTerminalForTests(); }
};

}  // namespace fakes
