// The whole main sequence in a child process on a fake clock: what the drop file
// and the lock look like after each way the module ends.
#include "module/run_module.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "door/door_fixture.h"
#include "module/drop_file.h"
#include "module/module_state.h"
#include "module_fixture.h"
#include "platform/process/process_exit.h"
#include "platform/process/text_lines.h"

using namespace door;
using namespace module;

namespace module_test {
namespace {

class RunModuleTest : public doortest::DoorTest {
 protected:
  void SetUp() override {
    DoorTest::SetUp();
    ResetModuleForTests();
    EnterTempDir(dir_, old_cwd_);
    WriteFile("Player.Dat", FileBytes({MakeRecord({.name = "Dragon", .gold = 9000000}, 0)}));
  }
  void TearDown() override {
    LeaveTempDir(dir_, old_cwd_);
    DoorTest::TearDown();
  }

  // A call on node 1 with these minutes (local at speed 0); returns the exit code.
  int Run(int minutes, const std::string& typed, int speed = 0, bool termAtDriverStart = false) {
    WriteFile("Info.1", "0\r\n\r\n\r\n\r\n" + std::to_string(minutes) +
                            "\r\nDragon\r\nSam\r\nSysop\r\n1\r\n" + std::to_string(speed) + "\r\n");
    doortest::ChildEnd end = doortest::RunToEnd(
        [&] {
          ResetModuleForTests();
          keys_.Type(typed);
          if (termAtDriverStart) {
            platform::InstallSignalHandlers();
            line_.on_initialise = [] { raise(SIGTERM); };
          }
          char program[] = "vandrel";
          char node[] = "1";
          char* argv[] = {program, node, nullptr};
          RunModule(2, argv);
        },
        [] { return std::string(); });
    return end.code;
  }
  std::string MinutesWritten() { return platform::SplitTextLines(ReadFile("Info.1"), 14)[4]; }

  std::string dir_;
  std::string old_cwd_;
};

TEST_F(RunModuleTest, EachEndHandsBackTheMinutesLeft) {
  struct Case {
    const char* what;
    int minutes;
    const char* typed;
    bool other_node_inside;
    const char* minutes_written;
    bool lock_after;
  };
  // The title takes 1.25 s; an idle caller goes after 380 s, not the driver's 180.
  const Case cases[] = {
      {"leaves", 30, "l", false, "29", false},
      {"idle at the forest", 30, "", false, "23", false},
      {"idle with 10 minutes", 10, "", false, "3", false},
      {"hut occupied", 30, "x", true, "29", true},
      // The door holds at most 60000 s; the rest of a day is handed back.
      {"a whole day", 1440, "l", false, "1439", false},
      // Numbers the door cannot count are taken as the nearest it can; what is
      // handed back is what was given less what was used.
      {"most minutes", INT32_MAX, "l", false, "2147483646", false},
      {"fewest minutes", INT32_MIN, "", false, "-2147483648", false},
      {"over by more than the door counts", -1001, "", false, "-1001", false},
      {"seconds past 32 bits", 35791395, "l", false, "35791394", false},
  };
  for (const Case& c : cases) {
    std::remove("Inuse.Flg");
    if (c.other_node_inside) WriteFile("Inuse.Flg", "");
    EXPECT_EQ(Run(c.minutes, c.typed), 0) << c.what;
    EXPECT_EQ(MinutesWritten(), c.minutes_written) << c.what;
    EXPECT_EQ(FileExists("Inuse.Flg"), c.lock_after) << c.what;
  }
}

TEST_F(RunModuleTest, EndWhileTheDoorOpensKeepsTheMinutes) {
  // SIGTERM while the driver starts: the door has not counted any time yet.
  EXPECT_EQ(Run(30, "", 2400, true), platform::kTerminatedExitCode);
  EXPECT_EQ(MinutesWritten(), "30");
  EXPECT_FALSE(FileExists("Inuse.Flg"));
}

TEST_F(RunModuleTest, ANodeNobodyCanWatchSaysSoOnTheConsoleAndInTheLog) {
  WriteFile("Info.1", "0\r\n\r\n\r\n\r\n30\r\nDragon\r\nSam\r\nSysop\r\n1\r\n0\r\n");
  std::string log = dir_ + "/activity.log";
  const std::string why = std::string("this node cannot be watched: socket: ") + strerror(EMFILE);
  doortest::ChildEnd end = doortest::RunToEnd(
      [&] {
        ResetModuleForTests();
        setenv("VANDREL_LOG", log.c_str(), 1);
        // Room for the log and nothing more: the watch socket is the next descriptor.
        int lowest = dup(0);
        close(lowest);
        rlimit limit{};
        getrlimit(RLIMIT_NOFILE, &limit);
        limit.rlim_cur = static_cast<rlim_t>(lowest + 1);
        setrlimit(RLIMIT_NOFILE, &limit);
        char program[] = "vandrel";
        char node[] = "1";
        char* argv[] = {program, node, nullptr};
        RunModule(2, argv);
      },
      [] {
        std::string screen;
        for (int row = 1; row <= 25; ++row) screen += doortest::RowText(row) + "\n";
        return screen;
      });
  EXPECT_NE(end.report.find(why), std::string::npos) << end.report;
  std::string logged = ReadFile(log);
  EXPECT_NE(logged.find(" node 1 player ?: " + why + "\n"), std::string::npos) << logged;
}

}  // namespace
}  // namespace module_test
