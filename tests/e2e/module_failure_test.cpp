// vandrel's ends on bad input and lost callers: the right code, nothing created or
// half written, and never a lock left behind by this node.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <filesystem>

#include "e2e/harness.h"
#include "e2e/module_game.h"

namespace e2e {
namespace {

std::vector<std::string> Names(const TempDir& dir) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir.Path()))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

struct StartCase {
  const char* what;
  bool drop_file;
  int record;
  std::string players;
  int code;
  const char* message;
};

void PrintTo(const StartCase& s, std::ostream* os) {
  *os << s.what;
}

class StartFailureTest : public ::testing::TestWithParam<StartCase> {};

TEST_P(StartFailureTest, EndsBeforeTheDoorTouchingNothing) {
  const StartCase& c = GetParam();
  TempDir dir;
  const std::string drop = DropFile(c.record, 30, "Dragon");
  if (c.drop_file) WriteFile(dir.File("Info.1"), drop);
  if (!c.players.empty()) WriteFile(dir.File("Player.Dat"), c.players);
  std::vector<std::string> before = Names(dir);
  GameSession session(dir);
  EXPECT_EQ(session.End(), c.code);
  EXPECT_TRUE(session.Screen().Contains(c.message)) << session.Screen().Text();
  EXPECT_FALSE(session.Screen().Contains("Please inform me"));
  EXPECT_EQ(Names(dir), before);
  if (c.drop_file) {
    EXPECT_EQ(ReadFile(dir.File("Info.1")), drop);
  }
  if (!c.players.empty()) {
    EXPECT_EQ(ReadFile(dir.File("Player.Dat")), c.players);
  }
}

const std::string kTwo = EncodePlayers({{.name = "Dragon"}, {.name = "Garrow"}});

INSTANTIATE_TEST_SUITE_P(
    Cases, StartFailureTest,
    ::testing::Values(StartCase{"NoDropFile", false, 0, kTwo, 1, "Info.1 not found !"},
                      StartCase{"NoPlayerFile", true, 0, "", 1, "Player.Dat not found !"},
                      StartCase{"IndexPastTheEnd", true, 2, kTwo, 100, "Player.Dat"},
                      StartCase{"CutLastRecord", true, 1, kTwo.substr(0, 400), 100, "Player.Dat"}),
    [](const auto& info) { return std::string(info.param.what); });

// A file that is there but cannot be opened by the user vandrel runs as ends with
// its DOS error and the system's cause, never as "not found !", and nothing
// changes. Root opens files whatever their mode, so those cases run as nobody.
struct RefusedCase {
  const char* what;
  void (*spoil)(const TempDir& dir);
  bool as_nobody;
  int code;
  std::string report;  // after "Runtime error: I/O error "; DIR stands for the directory
};

void PrintTo(const RefusedCase& r, std::ostream* os) {
  *os << r.what;
}

class RefusedFileTest : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(RefusedFileTest, EndsWithTheCauseTouchingNothing) {
  const RefusedCase& c = GetParam();
  TempDir dir;
  const std::string drop = DropFile(0, 30, "Dragon");
  WriteFile(dir.File("Info.1"), drop);
  WriteFile(dir.File("Player.Dat"), kTwo);
  SessionOptions options;
  if (c.as_nobody && geteuid() == 0) {
    if (access("/usr/bin/setpriv", X_OK) != 0) GTEST_SKIP() << "no setpriv to run as nobody";
    std::string reach =
        "/usr/bin/setpriv --reuid=nobody --regid=nogroup --clear-groups "
        "/usr/bin/test -x " VANDREL_BIN;
    if (system(reach.c_str()) != 0) GTEST_SKIP() << "nobody cannot reach " VANDREL_BIN;
    ASSERT_EQ(system(("chown -R nobody " + dir.Path()).c_str()), 0);
    options.run_through = {"/usr/bin/setpriv", "--reuid=nobody", "--regid=nogroup",
                           "--clear-groups", "--"};
  }
  c.spoil(dir);
  std::vector<std::string> before = Names(dir);
  GameSession session(dir, options);
  EXPECT_EQ(session.End(), c.code);
  chmod(dir.Path().c_str(), 0700);
  std::string report = "Runtime error: I/O error " + c.report;
  if (size_t at = report.find("DIR"); at != std::string::npos) report.replace(at, 3, dir.Path());
  // A long report wraps at the 80th column.
  std::string shown = session.Screen().Text();
  std::erase(shown, '\n');
  EXPECT_NE(shown.find(report), std::string::npos) << report << " not in\n" << shown;
  EXPECT_FALSE(session.Screen().Contains("not found !"));
  EXPECT_EQ(Names(dir), before);
  for (const char* name : {"Info.1", "INFO.1"})
    if (std::filesystem::is_regular_file(dir.File(name))) {
      chmod(dir.File(name).c_str(), 0600);
      EXPECT_EQ(ReadFile(dir.File(name)), drop);
    }
  if (std::filesystem::is_regular_file(dir.File("Player.Dat"))) {
    chmod(dir.File("Player.Dat").c_str(), 0600);
    EXPECT_EQ(ReadFile(dir.File("Player.Dat")), kTwo);
  }
}

void Replace(const TempDir& dir, const char* name) {
  std::filesystem::remove(dir.File(name));
  std::filesystem::create_directory(dir.File(name));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RefusedFileTest,
    ::testing::Values(
        RefusedCase{"PlayerFileReadOnly",
                    [](const TempDir& d) { chmod(d.File("Player.Dat").c_str(), 0444); }, true, 5,
                    "5 (File access denied) on Player.Dat: Permission denied"},
        RefusedCase{"DropFileUnreadable",
                    [](const TempDir& d) { chmod(d.File("Info.1").c_str(), 0200); }, true, 5,
                    "5 (File access denied) on Info.1: Permission denied"},
        RefusedCase{"PlayerFileADirectory", [](const TempDir& d) { Replace(d, "Player.Dat"); },
                    false, 5, "5 (File access denied) on Player.Dat: Is a directory"},
        RefusedCase{"DropFileADirectory", [](const TempDir& d) { Replace(d, "Info.1"); }, false, 5,
                    "5 (File access denied) on Info.1: Is a directory"},
        RefusedCase{"GameDirectoryNotSearchable",
                    [](const TempDir& d) { chmod(d.Path().c_str(), 0600); }, true, 5,
                    "5 (File access denied) on Info.1: the game directory DIR: Permission denied"},
        // Only a listing finds INFO.1 under the name Info.1.
        RefusedCase{"GameDirectoryNotListable",
                    [](const TempDir& d) {
                      std::filesystem::rename(d.File("Info.1"), d.File("INFO.1"));
                      chmod(d.Path().c_str(), 0300);
                    },
                    true, 5,
                    "5 (File access denied) on Info.1: the game directory DIR: Permission denied"}),
    [](const auto& info) { return std::string(info.param.what); });

// A game that reached the forest, for failures during a session.
struct RunningGame {
  explicit RunningGame(std::string players = EncodePlayers(SampleGame()), int speed = 0) {
    WriteFile(dir.File("Info.1"), DropFile(0, 30, "Dragon", speed));
    WriteFile(dir.File("Player.Dat"), players);
  }
  void ExpectEndedCleanly() {
    EXPECT_FALSE(FileExists(dir.File("Inuse.Flg"))) << "lock left behind";
    std::string drop = ReadFile(dir.File("Info.1"));
    EXPECT_EQ(drop.substr(0, 24), "0\r\nhost2\r\nhost3\r\nhost4\r\n");
    EXPECT_NE(drop.find("\r\nDragon\r\nSam\r\nSysop\r\n1\r\n"), std::string::npos) << drop;
    EXPECT_EQ(drop.find(".XXXXXX"), std::string::npos);
    for (const std::string& name : Names(dir)) EXPECT_NE(name[0], '.') << "temp file " << name;
  }
  TempDir dir;
};

TEST(ModuleFailure, PlayerFileGoneBeforeAServiceEndsWithCodeOne) {
  RunningGame game;
  GameSession session(game.dir);
  ASSERT_TRUE(session.See(kForest));
  ASSERT_TRUE(session.TypeAndSee("ehd", " Who do you want to disfigure ? "));
  std::filesystem::remove(game.dir.File("Player.Dat"));
  session.Type("dark\r");
  EXPECT_EQ(session.End(), 1);
  EXPECT_TRUE(session.Screen().Contains("Player.Dat not found !")) << session.Screen().Text();
  EXPECT_FALSE(FileExists(game.dir.File("Player.Dat")));
  game.ExpectEndedCleanly();
}

// A last record cut off is one the host game is still appending: the search
// stops before it, asks nothing about it and the call goes on.
TEST(ModuleFailure, CutLastRecordIsNotSearched) {
  std::string players = EncodePlayers(SampleGame());
  players.resize(players.size() - 30);  // "dark archer", the last, loses its tail
  RunningGame game(players);
  GameSession session(game.dir);
  ASSERT_TRUE(session.See(kForest));
  ASSERT_TRUE(session.TypeAndSee("ehw", " Whoose weapon do you want me to sabotage ? "));
  ASSERT_TRUE(session.TypeAndSee("archer\r", " There isn't such a person in town."));
  EXPECT_FALSE(session.Screen().Contains(" ? (Y/N)")) << session.Screen().Text();
  ASSERT_TRUE(session.TypeAndSee(" ", kMenu));
  session.Type("nnl");
  EXPECT_EQ(session.End(), 0);
  EXPECT_EQ(ReadFile(game.dir.File("Player.Dat")), players);
  game.ExpectEndedCleanly();
}

// A mail file that cannot be opened stops the purchase before it writes
// anything: the victim keeps his charm, the player his gold.
TEST(ModuleFailure, UnwritableMailFileStopsThePurchaseWritingNothing) {
  RunningGame game;
  ASSERT_EQ(mkdir(game.dir.File("Mail5.Dat").c_str(), 0755), 0);
  const std::string before = ReadFile(game.dir.File("Player.Dat"));
  GameSession session(game.dir);
  ASSERT_TRUE(session.See(kForest));
  ASSERT_TRUE(session.TypeAndSee("ehd", " Who do you want to disfigure ? "));
  ASSERT_TRUE(session.TypeAndSee("archer\r", " ? (Y/N)"));
  session.Type("y");
  EXPECT_EQ(session.End(), 5);
  EXPECT_TRUE(
      session.Screen().Contains("Runtime error: I/O error 5 (File access denied) on Mail5.Dat"))
      << session.Screen().Text();
  std::string players = ReadFile(game.dir.File("Player.Dat"));
  EXPECT_EQ(players, before);
  EXPECT_EQ(Charm(players, 5), 6);  // as it was: the sample victim's charm
  game.ExpectEndedCleanly();
}

struct HangupCase {
  const char* what;
  bool remote;
  bool at_question;  // else at the name prompt
};

void PrintTo(const HangupCase& h, std::ostream* os) {
  *os << h.what;
}

class HangupTest : public ::testing::TestWithParam<HangupCase> {};

TEST_P(HangupTest, EndsWithCodeZeroWritingNothingHalfway) {
  const HangupCase& c = GetParam();
  RunningGame game(EncodePlayers(SampleGame()), c.remote ? 38400 : 0);
  const std::string players = ReadFile(game.dir.File("Player.Dat"));
  GameSession session(game.dir, {.remote = c.remote});
  ASSERT_TRUE(session.See(kForest));
  ASSERT_TRUE(session.TypeAndSee("eha", " Whoose armour do you want me to sabotage ? "));
  session.Type("ar");
  if (c.at_question) {
    ASSERT_TRUE(session.TypeAndSee("\r", " You mean Garrow ? (Y/N)"));
  }
  if (c.remote)
    session.Vandrel().CloseCaller();
  else
    session.Vandrel().Signal(SIGHUP);
  EXPECT_EQ(session.End(), 0);
  EXPECT_EQ(ReadFile(game.dir.File("Player.Dat")), players);
  EXPECT_FALSE(FileExists(game.dir.File("Mail1.Dat")));
  game.ExpectEndedCleanly();
}

INSTANTIATE_TEST_SUITE_P(Cases, HangupTest,
                         ::testing::Values(HangupCase{"CarrierAtPrompt", true, false},
                                           HangupCase{"CarrierAtQuestion", true, true},
                                           HangupCase{"SighupAtPrompt", false, false},
                                           HangupCase{"SighupAtQuestion", false, true}),
                         [](const auto& info) { return std::string(info.param.what); });

TEST(ModuleFailure, TerminatedAtTheForestEndsInOrder) {
  RunningGame game;
  const std::string players = ReadFile(game.dir.File("Player.Dat"));
  GameSession session(game.dir);
  ASSERT_TRUE(session.See(kForest));
  session.Vandrel().Signal(SIGTERM);
  EXPECT_EQ(session.End(), 143);
  EXPECT_EQ(ReadFile(game.dir.File("Player.Dat")), players);
  game.ExpectEndedCleanly();
}

// A purchase waiting for the player's record, which another program keeps
// locked: a signal or a lost caller ends the call with every file as it was.
struct LockedPayerCase {
  const char* what;
  bool remote;
  int signal;  // 0: the caller hangs up
  int code;
};

void PrintTo(const LockedPayerCase& l, std::ostream* os) {
  *os << l.what;
}

class LockedPayerTest : public ::testing::TestWithParam<LockedPayerCase> {};

// Which process holds a write lock on record index of path, or 0.
pid_t LockHolder(const std::string& path, int index) {
  int fd = open(path.c_str(), O_RDWR | O_CLOEXEC);
  struct flock probe {};
  probe.l_type = F_WRLCK;
  probe.l_whence = SEEK_SET;
  probe.l_start = static_cast<off_t>(index) * kRecordSize;
  probe.l_len = kRecordSize;
  pid_t holder =
      fd >= 0 && fcntl(fd, F_GETLK, &probe) == 0 && probe.l_type != F_UNLCK ? probe.l_pid : 0;
  if (fd >= 0) close(fd);
  return holder;
}

TEST_P(LockedPayerTest, EndsWithEveryFileAsItWas) {
  const LockedPayerCase& c = GetParam();
  TempDir dir;
  // The player at record 5, his victim at 0: the victim's lock, the lower, is
  // taken first, and shows the node waiting for the player's.
  std::vector<GamePlayer> players = SampleGame();
  std::swap(players[0], players[5]);
  const std::string before = EncodePlayers(players);
  WriteFile(dir.File("Player.Dat"), before);
  const int speed = c.remote ? 38400 : 0;
  WriteFile(dir.File("Info.1"), DropFile(5, 30, "Dragon", speed));
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  struct Other {
    pid_t pid = 0;
    ~Other() {
      if (pid > 0) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
      }
    }
  } other;
  other.pid = fork();
  if (other.pid == 0) {
    int fd = open(dir.File("Player.Dat").c_str(), O_RDWR);
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    lock.l_start = 5 * kRecordSize;
    lock.l_len = kRecordSize;
    if (fd < 0 || fcntl(fd, F_SETLK, &lock) != 0 || write(ready[1], "k", 1) != 1) _exit(1);
    for (;;) pause();
  }
  char k;
  ASSERT_EQ(read(ready[0], &k, 1), 1);
  close(ready[0]);
  close(ready[1]);
  {
    GameSession session(dir, {.remote = c.remote});
    ASSERT_TRUE(session.See(kForest));
    ASSERT_TRUE(session.TypeAndSee("ehd", " Who do you want to disfigure ? "));
    ASSERT_TRUE(session.TypeAndSee("archer\r", " You mean Dark Archer ? (Y/N)"));
    session.Type("y");
    Program& vandrel = session.Vandrel();
    EXPECT_TRUE(vandrel.WaitUntil(
        [&] { return LockHolder(dir.File("Player.Dat"), 0) == vandrel.Pid(); }, 8000));
    if (c.signal)
      vandrel.Signal(c.signal);
    else
      vandrel.CloseCaller();
    EXPECT_EQ(session.End(), c.code);
  }
  EXPECT_EQ(ReadFile(dir.File("Player.Dat")), before);
  EXPECT_FALSE(FileExists(dir.File("Mail0.Dat")));
  EXPECT_FALSE(FileExists(dir.File("Inuse.Flg"))) << "lock left behind";
  std::string drop = ReadFile(dir.File("Info.1"));
  EXPECT_TRUE(drop == DropFile(5, 30, "Dragon", speed) || drop == DropFile(5, 29, "Dragon", speed))
      << drop;
}

INSTANTIATE_TEST_SUITE_P(Cases, LockedPayerTest,
                         ::testing::Values(LockedPayerCase{"Terminated", false, SIGTERM, 143},
                                           LockedPayerCase{"HungUp", false, SIGHUP, 0},
                                           LockedPayerCase{"CallerGone", true, 0, 0}),
                         [](const auto& info) { return std::string(info.param.what); });

// Minutes no door can count: the call still ends in order (lock gone, drop file
// rewritten whole), handing back what was given less what was used.
TEST(ModuleFailure, ExtremeMinutesEndTheCallInOrder) {
  struct Case {
    int minutes;
    const char* keys;  // typed at the forest; none: the time is over at once
    int minutes_back;
  };
  const Case cases[] = {
      {INT32_MIN, "", INT32_MIN},
      {-1001, "", -1001},
      {0, "", 0},
      {INT32_MAX, "l", INT32_MAX - 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.minutes);
    TempDir dir;
    WriteFile(dir.File("Info.1"), DropFile(0, c.minutes, "Dragon"));
    const std::string players = EncodePlayers(SampleGame());
    WriteFile(dir.File("Player.Dat"), players);
    GameSession session(dir);
    if (*c.keys) {
      ASSERT_TRUE(session.See(kForest));
      session.Type(c.keys);
    }
    EXPECT_EQ(session.End(), 0) << session.Screen().Text();
    EXPECT_FALSE(FileExists(dir.File("Inuse.Flg"))) << "lock left behind";
    EXPECT_EQ(ReadFile(dir.File("Info.1")), DropFile(0, c.minutes_back, "Dragon"));
    EXPECT_EQ(ReadFile(dir.File("Player.Dat")), players);
  }
}

class SignalEndTest : public ::testing::TestWithParam<int> {};

// An end by signal leaves the operator's last screen as CloseDoor does: no frozen
// status bar.
TEST_P(SignalEndTest, BlanksTheStatusBar) {
  RunningGame game;
  GameSession session(game.dir);
  ASSERT_TRUE(session.See(kForest));
  VtScreen& screen = session.OperatorScreen();
  ASSERT_TRUE(session.Vandrel().WaitUntil(
      [&] { return screen.RowText(25).find("KP:") != std::string::npos; }, 8000));
  session.Vandrel().Signal(GetParam());
  EXPECT_EQ(session.End(), 128 + GetParam());
  EXPECT_FALSE(screen.Contains("KP:")) << screen.Text();
  EXPECT_TRUE(screen.Contains(kForest));  // the rest of the last frame stays
  game.ExpectEndedCleanly();
}

INSTANTIATE_TEST_SUITE_P(Signals, SignalEndTest, ::testing::Values(SIGTERM, SIGINT, SIGQUIT),
                         [](const auto& info) { return std::string(sigabbrev_np(info.param)); });

TEST(ModuleRemote, TheCallerSeesTheSessionInColour) {
  RunningGame game(EncodePlayers(SampleGame()), 38400);
  GameSession session(game.dir, {.remote = true});
  ASSERT_TRUE(session.See(kForest));
  VtScreen& caller = session.Screen();
  // " The Vandrel " in yellow on the first row, the menu keys in blue.
  EXPECT_EQ(caller.RowText(1).substr(0, 13), " The Vandrel ");
  EXPECT_EQ(caller.Fg(2, 1), 14);
  int row = 0;
  for (int r = 1; r <= 25 && !row; ++r)
    if (caller.RowText(r).rfind(" (E)nter Hut", 0) == 0) row = r;
  ASSERT_GT(row, 0) << caller.Text();
  EXPECT_EQ(caller.Fg(3, row), 1);
  EXPECT_EQ(caller.Fg(4, row), 2);
  EXPECT_NE(session.OperatorScreen().RowText(25).find("38400"), std::string::npos);
  session.Type("l");
  EXPECT_EQ(session.End(), 0);
  game.ExpectEndedCleanly();
}

// Few descriptors left: whichever open runs short ends with error 4 naming it;
// once the door has opened the drop file is rewritten all the same (it is
// replaced, so it gets a new inode), and no lock stays behind.
TEST(ModuleFailure, FewDescriptorsEndWithErrorFourAndTheDropFileRewritten) {
  if (access("/usr/bin/prlimit", X_OK) != 0) GTEST_SKIP() << "no prlimit";
#ifdef __SANITIZE_ADDRESS__
  // UBSan's type check makes a pipe to read memory safely: without a descriptor
  // to spare it reports every virtual call as one on a broken object.
  GTEST_SKIP() << "the sanitizers need descriptors of their own";
#endif
  bool shortAfterStart = false;
  for (int limit = 4; limit <= 12; ++limit) {
    RunningGame game(EncodePlayers(SampleGame()), 38400);
    struct stat st {};
    ASSERT_EQ(stat(game.dir.File("Info.1").c_str(), &st), 0);
    const ino_t before = st.st_ino;
    std::string nofile = "--nofile=" + std::to_string(limit) + ":" + std::to_string(limit);
    GameSession session(game.dir,
                        {.remote = true, .run_through = {"/usr/bin/prlimit", nofile, "--"}});
    Program& vandrel = session.Vandrel();
    vandrel.WaitUntil([&] { return vandrel.Exited() || session.Screen().Contains(kForest); }, 8000);
    if (!vandrel.Exited()) session.Type("l");
    int code = session.End();
    VtScreen& screen = session.OperatorScreen();
    std::string text = screen.Text();
    EXPECT_FALSE(screen.Contains("not found !")) << "limit " << limit << ":\n" << text;
    EXPECT_FALSE(FileExists(game.dir.File("Inuse.Flg"))) << "limit " << limit;
    ASSERT_EQ(stat(game.dir.File("Info.1").c_str(), &st), 0);
    bool rewritten = st.st_ino != before;
    bool atStart = screen.Contains("(Too many open files) on Info.1") ||
                   screen.Contains("(Too many open files) on Player.Dat");
    if (code == 4 && !atStart) shortAfterStart = true;
    if (code == 4) {
      EXPECT_TRUE(screen.Contains("Runtime error: I/O error 4 (Too many open files) on "))
          << "limit " << limit << ":\n"
          << text;
      EXPECT_EQ(rewritten, !atStart) << "limit " << limit << ":\n" << text;
    } else {
      EXPECT_EQ(code, 0) << "limit " << limit << ":\n" << text;
      EXPECT_TRUE(rewritten) << "limit " << limit;
    }
  }
  EXPECT_TRUE(shortAfterStart) << "no limit ran short after the door opened";
}

}  // namespace
}  // namespace e2e
