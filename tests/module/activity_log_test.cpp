// The activity log's line: names from the host game's files never carry control
// bytes into the sysop's terminal.
#include "module/activity_log.h"

#include <gtest/gtest.h>

using namespace module;

namespace {

TEST(ActivityLine, FieldsInOrderControlBytesMadeVisible) {
  struct Case {
    const char* what;
    std::string node, player, event, line;
  };
  const Case cases[] = {
      {"plain", "1", "Dragon", "start", "T node 1 player Dragon: start"},
      {"escape in a name", "2", "Dr\x1b[2Jagon", "bought Disfigure on x\ry",
       "T node 2 player Dr?[2Jagon: bought Disfigure on x?y"},
      {"DEL and a line end", "3", "a\x7f\n", "end", "T node 3 player a??: end"},
      {"not known yet", "", "", "end, code 1: bad node",
       "T node ? player ?: end, code 1: bad node"},
      {"code page 437 letters stay", "1",
       "\x8e"
       "ric",
       "start",
       "T node 1 player \x8e"
       "ric: start"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ActivityLine("T", c.node, c.player, c.event), c.line) << c.what;
}

}  // namespace
