// The sysop's activity log (VANDREL_LOG): one line per event, appended, with the
// end of every call and why it ended.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <regex>
#include <sstream>

#include "e2e/harness.h"
#include "e2e/module_game.h"

namespace e2e {
namespace {

// A game directory with a log beside it; an earlier line is already in the log.
struct LoggedGame {
  // The directory is filled and the log seeded in the constructor, so both exist before a test
  // starts its GameSession on them.
  LoggedGame() {
    WriteSampleGame(dir);
    WriteFile(Log(), kEarlier);
  }
  std::string Log() const { return dir.File("vandrel.log"); }
  SessionOptions Options() const { return {.env = {{"VANDREL_LOG", Log()}}}; }

  // The events of this call, in order, each line checked for its time, node and
  // player.
  std::vector<std::string> Events() const {
    // Call it after GameSession::End(): the last line tells how the call ended, so an earlier read
    // could miss it.
    std::string text = ReadFile(Log());
    EXPECT_EQ(text.rfind(kEarlier, 0), 0u) << "the log was not appended to";
    std::istringstream lines(text.substr(std::string(kEarlier).size()));
    // The whole line must match. The only group is the event text: a line ending in "player
    // Dragon: end, code 0: the player left" gives "end, code 0: the player left".
    static const std::regex line(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d node 1 player Dragon: (.*))");
    std::vector<std::string> events;
    for (std::string l; std::getline(lines, l);) {
      std::smatch m;
      EXPECT_TRUE(std::regex_match(l, m, line)) << l;
      // After a failed match m is empty, so the raw line goes in instead. The count and order stay
      // true and the caller's comparison shows the odd line.
      events.push_back(m.size() > 1 ? m[1].str() : l);
    }
    return events;
  }

  static constexpr const char* kEarlier = "an earlier line\n";
  TempDir dir;
};

TEST(ActivityLog, APurchaseAndABonusBetweenStartAndEnd) {
  LoggedGame game;
  GameSession session(game.dir, game.Options());
  ASSERT_TRUE(session.See(kForest));
  session.Type("Gem");
  ASSERT_TRUE(session.TypeAndSee("eh", kMenu));
  ASSERT_TRUE(session.TypeAndSee("d", " Who do you want to disfigure ? "));
  // Part of a name is enough to find the target; the door asks for a Y before the purchase goes
  // through.
  ASSERT_TRUE(session.TypeAndSee("archer\r", " You mean Dark Archer ? (Y/N)"));
  ASSERT_TRUE(session.TypeAndSee("y", " I have disfigured"));
  ASSERT_TRUE(session.TypeAndSee(" ", kMenu));
  session.Type("nnl");
  EXPECT_EQ(session.End(), 0);
  // Whole vectors are compared, so an extra, missing or reordered line fails as well as a wrong
  // one.
  EXPECT_EQ(game.Events(), (std::vector<std::string>{
                               "start, speed 0, 30 minutes left",
                               "hidden bonus taken: gold + 50000",
                               "bought Disfigure on dark archer (record 5) for 100000 gold",
                               "end, code 0: the player left",
                           }));
}

// One way for a call to end: prepare runs before the door starts, end drives the running session.
// Both are plain function pointers, so the lambdas given for them cannot capture and get all they
// need as arguments.
struct EndCase {
  // Also the suffix of the test's name, so it must be unique and hold only letters, digits or
  // underscores.
  const char* what;
  void (*prepare)(const TempDir& dir);
  void (*end)(GameSession& session, const TempDir& dir);
  int code;
  std::vector<std::string> events;
};

// Found by googletest through argument-dependent lookup; without it a failing case would be
// printed as raw bytes.
void PrintTo(const EndCase& e, std::ostream* os) {
  *os << e.what;
}

class ActivityLogEndTest : public ::testing::TestWithParam<EndCase> {};

TEST_P(ActivityLogEndTest, EveryEndIsLoggedWithItsCodeAndReason) {
  const EndCase& c = GetParam();
  LoggedGame game;
  // Must come before the session is created: the LockHeld case needs its flag file there when the
  // door starts.
  c.prepare(game.dir);
  GameSession session(game.dir, game.Options());
  // A failed ASSERT inside the lambda returns from the lambda only, so the exit code and the log
  // are still checked below.
  c.end(session, game.dir);
  EXPECT_EQ(session.End(), c.code);
  EXPECT_EQ(game.Events(), c.events);
}

INSTANTIATE_TEST_SUITE_P(
    Ends, ActivityLogEndTest,
    ::testing::Values(EndCase{"LockHeld",
                              [](const TempDir& dir) { WriteFile(dir.File("Inuse.Flg"), ""); },
                              [](GameSession& s, const TempDir&) {
                                ASSERT_TRUE(s.See("(Someone in another node is using this IGM !)"));
                                s.Type(" ");
                              },
                              0,
                              {"start, speed 0, 30 minutes left", "lock found held (Inuse.Flg)",
                               "end, code 0: the hut is in use on another node"}},
                      EndCase{"Terminated",
                              [](const TempDir&) {},
                              [](GameSession& s, const TempDir&) {
                                ASSERT_TRUE(s.See(kForest));
                                // The expected 143 is 128 + 15, the shell's convention for
                                // SIGTERM.
                                s.Vandrel().Signal(SIGTERM);
                              },
                              143,
                              {"start, speed 0, 30 minutes left", "end, code 143: signal SIGTERM"}},
                      EndCase{"FatalError",
                              [](const TempDir&) {},
                              [](GameSession& s, const TempDir& dir) {
                                ASSERT_TRUE(s.See(kForest));
                                // Emptied only once the forest is shown, so that start-up succeeds
                                // and the error strikes in mid-call, on the keys typed next.
                                WriteFile(dir.File("Player.Dat"), "");
                                s.Type("Gem");
                              },
                              100,
                              {"start, speed 0, 30 minutes left",
                               "end, code 100: I/O error 100 on Player.Dat"}}),
    [](const auto& info) { return std::string(info.param.what); });

// A log that cannot be opened is said on the console; the call goes on.
TEST(ActivityLog, AnUnusableLogIsReportedAndTheCallGoesOn) {
  LoggedGame game;
  // A directory cannot be opened for writing, even by root, which a file without write permission
  // would not ensure.
  ASSERT_EQ(mkdir(game.dir.File("adir").c_str(), 0755), 0);
  GameSession session(game.dir, {.env = {{"VANDREL_LOG", game.dir.File("adir")}}});
  ASSERT_TRUE(session.See(kForest));
  // Searched in the raw output, since the door's screen may since have been drawn over the
  // message.
  EXPECT_NE(session.Screen().Raw().find("VANDREL_LOG: cannot open " + game.dir.File("adir")),
            std::string::npos);
  session.Type("l");
  EXPECT_EQ(session.End(), 0);
  EXPECT_FALSE(FileExists(game.dir.File("Inuse.Flg")));
}

}  // namespace
}  // namespace e2e
