// vandrel-watch against a real headless node: the caller plays on a pty that is
// the node's standard input and output, watchers run on terminals of their own.
#include <dirent.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pwd.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <fstream>
#include <memory>

#include "e2e/harness.h"
#include "e2e/module_game.h"
#include "platform/terminal/watch_protocol.h"
#include "support/abstract_socket.h"
#include "support/now_ms.h"
#include "support/user_child.h"

namespace e2e {
namespace {

const std::string kWatch = std::string(TOOLS_DIR) + "/vandrel-watch";
constexpr int kWaitMs = 8000;

// Every program's output is read while waiting, so none of them stalls on a full pty.
bool PumpUntil(const std::vector<Program*>& programs, const std::function<bool()>& done,
               int timeoutMs = kWaitMs) {
  for (int waited = 0; waited < timeoutMs; waited += 20) {
    if (done()) return true;
    for (Program* p : programs) p->Pump(20 / static_cast<int>(programs.size()));
  }
  return done();
}

// The abstract names bound under a directory, as the kernel lists them.
int SocketsNamedFor(const std::string& directory) {
  std::ifstream table("/proc/net/unix");
  std::string line;
  std::string wanted = "@" + platform::WatchSocketPrefix(platform_test::RealPath(directory));
  int count = 0;
  while (std::getline(table, line))
    if (line.find(wanted) != std::string::npos) ++count;
  return count;
}

bool HoldsSocketFiles(const std::string& directory) {
  bool found = false;
  if (DIR* dir = opendir(directory.c_str())) {
    while (dirent* entry = readdir(dir)) {
      struct stat st {};
      std::string path = directory + "/" + entry->d_name;
      if (lstat(path.c_str(), &st) == 0 && S_ISSOCK(st.st_mode)) found = true;
    }
    closedir(dir);
  }
  return found;
}

const char kSetpriv[] = "/usr/bin/setpriv";

// Why a test cannot run a program as the user nobody here; empty when it can.
std::string WhyNotAsNobody() {
  if (geteuid() != 0) return "runs as root only (it runs programs as the user nobody)";
  if (access(kSetpriv, X_OK) != 0) return "setpriv (util-linux) is missing";
  if (getpwnam("nobody") == nullptr) return "no user nobody";
  return "";
}

// The same program, run as nobody (and nobody's group only).
ProgramOptions AsNobody(ProgramOptions options) {
  passwd* nobody = getpwnam("nobody");
  std::vector<std::string> args = {"--reuid=" + std::to_string(nobody->pw_uid),
                                   "--regid=" + std::to_string(nobody->pw_gid), "--clear-groups",
                                   options.path};
  args.insert(args.end(), options.args.begin(), options.args.end());
  options.path = kSetpriv;
  options.args = std::move(args);
  return options;
}

// A caller's line and a headless node on it, as most BBS packages start a door.
std::unique_ptr<Program> StartNode(const TempDir& dir, bool asNobody) {
  Pty line = OpenPty();
  ProgramOptions options{.path = VANDREL_BIN,
                         .args = {"1"},
                         .cwd = dir.Path(),
                         .env = {{"VANDREL_COM1", "stdio"}, {"NO_COLOR", ""}},
                         .operator_terminal = false,
                         .stdin_fd = line.slave,
                         .stdout_fd = line.slave};
  auto node = std::make_unique<Program>(asNobody ? AsNobody(std::move(options)) : options);
  node->AttachCaller(line);
  return node;
}

// A headless node on a remote call over standard input and output, as most BBS
// packages start a door.
class WatchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    WriteSampleGame(dir_, 2400);
    node_ = StartNode(dir_, false);
    ASSERT_TRUE(node_->WaitForText(node_->Caller(), kForest, kWaitMs)) << node_->Caller().Text();
  }

  std::unique_ptr<Program> StartWatch(std::vector<std::string> args,
                                      std::vector<std::pair<std::string, std::string>> env = {},
                                      int rows = 25) {
    env.insert(env.begin(), {"NO_COLOR", ""});
    return std::make_unique<Program>(ProgramOptions{
        .path = kWatch, .args = std::move(args), .cwd = dir_.Path(), .env = env, .rows = rows});
  }

  bool See(Program& watcher, const std::string& text) {
    bool seen =
        PumpUntil({node_.get(), &watcher}, [&] { return watcher.Operator().Contains(text); });
    EXPECT_TRUE(seen) << "watcher never saw \"" << text << "\" on:\n" << watcher.Operator().Text();
    return seen;
  }

  bool CallerTypesAndSees(const std::string& keys, const std::string& text,
                          std::vector<Program*> others = {}) {
    node_->SendCaller(keys);
    others.push_back(node_.get());
    bool seen = PumpUntil(others, [&] { return node_->Caller().Contains(text); });
    EXPECT_TRUE(seen) << "caller never saw \"" << text << "\" on:\n" << node_->Caller().Text();
    return seen;
  }

  // The caller leaves the forest; the node ends as usual.
  void CallerLeaves() {
    node_->SendCaller("l");
    EXPECT_EQ(node_->WaitExit(kWaitMs), 0);
  }

  TempDir dir_;
  std::unique_ptr<Program> node_;
};

TEST_F(WatchTest, WatchersSeeTheLocalScreenLiveUntilTheNodeEnds) {
  auto first = StartWatch({"1"});
  auto second = StartWatch({"1"});
  ASSERT_TRUE(See(*first, kForest));
  ASSERT_TRUE(See(*second, kForest));
  // The status bar the caller never sees: the handle and the time left.
  ASSERT_TRUE(PumpUntil({node_.get(), first.get()}, [&] {
    return first->Operator().RowText(25).find("TL:") != std::string::npos;
  }));
  EXPECT_NE(first->Operator().RowText(25).find("Dragon"), std::string::npos)
      << first->Operator().RowText(25);
  ASSERT_TRUE(CallerTypesAndSees("e", kHut, {first.get(), second.get()}));
  ASSERT_TRUE(See(*first, kHut));
  ASSERT_TRUE(See(*second, kHut));
  // The window shows what the caller was sent, row for row.
  for (int row = 1; row <= 23; ++row)
    EXPECT_EQ(first->Operator().RowText(row), node_->Caller().RowText(row)) << "row " << row;
  ASSERT_TRUE(CallerTypesAndSees("n", kForest, {first.get(), second.get()}));
  CallerLeaves();
  for (Program* watcher : {first.get(), second.get()}) {
    EXPECT_EQ(watcher->WaitExit(kWaitMs), 0);
    EXPECT_TRUE(watcher->Operator().Contains("node 1 ended, code 0")) << watcher->Operator().Text();
    // The terminal's cursor is shown again and the rendition reset.
    const std::string& raw = watcher->Operator().Raw();
    EXPECT_NE(raw.rfind("\x1b[?25h"), std::string::npos);
    EXPECT_TRUE(watcher->Operator().CursorVisible());
  }
}

// The caller's rows of the local screen, as the watcher's terminal and the caller's
// show them: characters, colours and the cursor, as a person sees them. Says where
// they first differ.
std::string Difference(VtScreen& watcher, VtScreen& caller) {
  auto at = [](int column, int row) {
    return " at column " + std::to_string(column) + " row " + std::to_string(row);
  };
  for (int row = 1; row <= 23; ++row) {
    if (watcher.RowText(row) != caller.RowText(row)) return "text" + at(1, row);
    for (int column = 1; column <= 80; ++column) {
      // A blank's foreground shows nowhere: the caller's line may leave it as it was.
      bool blank = caller.CharAt(column, row) == ' ';
      if (!blank && watcher.Fg(column, row) != caller.Fg(column, row))
        return "foreground" + at(column, row);
      if (watcher.Bg(column, row) != caller.Bg(column, row)) return "background" + at(column, row);
    }
  }
  if (watcher.CursorColumn() != caller.CursorColumn() || watcher.CursorRow() != caller.CursorRow())
    return "cursor: the watcher's" + at(watcher.CursorColumn(), watcher.CursorRow()) +
           ", the caller's" + at(caller.CursorColumn(), caller.CursorRow());
  return "";
}

TEST_F(WatchTest, TheWatcherFollowsEachSmallChangeAndEachWholeScreen) {
  auto watcher = StartWatch({"1"});
  ASSERT_TRUE(See(*watcher, kForest));
  auto agree = [&](const std::string& after) {
    bool same = PumpUntil({node_.get(), watcher.get()},
                          [&] { return Difference(watcher->Operator(), node_->Caller()).empty(); });
    EXPECT_TRUE(same) << "after " << after << ": "
                      << Difference(watcher->Operator(), node_->Caller())
                      << "; the watcher shows:\n"
                      << watcher->Operator().Text() << "\nthe caller:\n"
                      << node_->Caller().Text();
    return same;
  };
  ASSERT_TRUE(agree("the forest"));
  const std::string prompt = " Who do you want to disfigure ? ";
  // Whole screens one after another, then a question.
  for (auto [keys, text] :
       {std::pair{"e", kHut}, {"n", kForest}, {"e", kHut}, {"h", kMenu}, {"d", prompt.c_str()}}) {
    ASSERT_TRUE(CallerTypesAndSees(keys, text, {watcher.get()}));
    ASSERT_TRUE(agree(keys));
  }
  // Keys echoed and rubbed out one at a time: a cell and the cursor each.
  const int start = node_->Caller().CursorColumn();
  std::string typed;
  for (char key : std::string("archer\b\b\bh")) {
    node_->SendCaller(std::string(1, key));
    if (key == '\b')
      typed.pop_back();
    else
      typed += key;
    int column = start + static_cast<int>(typed.size());
    ASSERT_TRUE(PumpUntil({node_.get(), watcher.get()}, [&] {
      return node_->Caller().CursorColumn() == column;
    })) << node_->Caller().Text();
    ASSERT_TRUE(agree("typing " + typed));
  }
  node_->Signal(SIGTERM);
  EXPECT_EQ(node_->WaitExit(kWaitMs), 128 + SIGTERM);
  EXPECT_EQ(watcher->WaitExit(kWaitMs), 0);
}

TEST_F(WatchTest, TheWatchersTerminalDecidesSizeAndColours) {
  auto colour = StartWatch({"1"});
  auto mono = StartWatch({"1"}, {{"NO_COLOR", "1"}}, 24);
  auto bar_on = [](Program& watcher, int row) {
    return watcher.Operator().RowText(row).find("TL:") != std::string::npos;
  };
  ASSERT_TRUE(PumpUntil({node_.get(), colour.get(), mono.get()},
                        [&] { return bar_on(*colour, 25) && bar_on(*mono, 24); }))
      << colour->Operator().Text() << "\n"
      << mono->Operator().Text();
  // The bar's blue ground in colour; a monochrome adapter has no blue.
  EXPECT_EQ(colour->Operator().Bg(2, 25), 1);
  EXPECT_EQ(mono->Operator().Bg(2, 24), 0);
  EXPECT_TRUE(mono->Operator().Contains(kForest));
  for (Program* watcher : {colour.get(), mono.get()}) watcher->SendOperator("\x1d");
  EXPECT_EQ(colour->WaitExit(kWaitMs), 0);
  EXPECT_EQ(mono->WaitExit(kWaitMs), 0);
  CallerLeaves();
}

TEST_F(WatchTest, KeysFromAKeysWatcherReachTheDoorAsLocalKeys) {
  auto watcher = StartWatch({"--keys", "1"});
  ASSERT_TRUE(See(*watcher, kForest));
  watcher->SendOperator("e");
  ASSERT_TRUE(PumpUntil({node_.get(), watcher.get()}, [&] {
    return node_->Caller().Contains(kHut);
  })) << node_->Caller().Text();
  watcher->SendOperator("n");
  ASSERT_TRUE(See(*watcher, kForest));
  ASSERT_TRUE(
      PumpUntil({node_.get(), watcher.get()}, [&] { return node_->Caller().Contains(kForest); }));
  watcher->SendOperator("l");
  EXPECT_EQ(node_->WaitExit(kWaitMs), 0);
  EXPECT_EQ(watcher->WaitExit(kWaitMs), 0);
}

TEST_F(WatchTest, DetachingLeavesTheCallUndisturbed) {
  auto watcher = StartWatch({"1"});
  ASSERT_TRUE(See(*watcher, kForest));
  watcher->SendOperator("\x1d");  // Ctrl-]
  EXPECT_EQ(watcher->WaitExit(kWaitMs), 0);
  EXPECT_TRUE(watcher->Operator().Contains("detached from node 1")) << watcher->Operator().Text();
  EXPECT_FALSE(node_->Exited());
  ASSERT_TRUE(CallerTypesAndSees("e", kHut));
  ASSERT_TRUE(CallerTypesAndSees("n", kForest));
  CallerLeaves();
}

TEST_F(WatchTest, AWatcherThatNeverReadsDoesNotStallTheNode) {
  int fd = socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(fd, 0);
  int small = 4096;
  setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
  std::string name = platform_test::NodeSocketName(dir_.Path(), "1");
  ASSERT_FALSE(name.empty());
  sockaddr_un address;
  socklen_t length = platform::WatchSocketAddress(name, address);
  ASSERT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&address), length), 0);
  std::string hello = platform::EncodeWatchMessage(
      platform::WatchMessage::kHello, platform::EncodeHello(platform::WatchMode::kView));
  ASSERT_EQ(write(fd, hello.data(), hello.size()), static_cast<ssize_t>(hello.size()));
  // Far more screens than the socket holds.
  for (int round = 0; round < 40; ++round) {
    ASSERT_TRUE(CallerTypesAndSees("e", kHut)) << "round " << round;
    node_->Caller().Feed("\x1b[2J");
    ASSERT_TRUE(CallerTypesAndSees("n", kForest)) << "round " << round;
    node_->Caller().Feed("\x1b[2J");
  }
  // Screens did pile up unread, and the node went on regardless.
  int queued = 0;
  ioctl(fd, FIONREAD, &queued);
  EXPECT_GT(queued, 16384);
  CallerLeaves();
  close(fd);
}

TEST_F(WatchTest, ListsTheNodeAndRefusesWhatIsNotThere) {
  auto list = StartWatch({});
  EXPECT_EQ(list->WaitExit(kWaitMs), 0);
  std::string text = list->Operator().Text();
  EXPECT_NE(text.find("node 1  Dragon  "), std::string::npos) << text;
  EXPECT_NE(text.find(" min left  idle 0:"), std::string::npos) << text;
  EXPECT_NE(text.find("line open"), std::string::npos) << text;

  auto missing = StartWatch({"7"});
  EXPECT_EQ(missing->WaitExit(kWaitMs), 1);
  EXPECT_TRUE(missing->Operator().Contains("no node 7 is running in"))
      << missing->Operator().Text();

  auto bad = StartWatch({"-x"});
  EXPECT_EQ(bad->WaitExit(kWaitMs), 2);
  EXPECT_TRUE(bad->Operator().Contains("usage: vandrel-watch")) << bad->Operator().Text();
  CallerLeaves();
}

TEST_F(WatchTest, AnotherUserIsRefused) {
  if (std::string why = WhyNotAsNobody(); !why.empty()) GTEST_SKIP() << why;
  // nobody must be able to find the directory to name its socket.
  chmod(dir_.Path().c_str(), 0755);
  auto as_nobody = [&](std::vector<std::string> args) {
    ProgramOptions options{.path = kWatch, .args = std::move(args), .cwd = dir_.Path()};
    return std::make_unique<Program>(AsNobody(std::move(options)));
  };
  auto watcher = as_nobody({"--keys", "1"});
  EXPECT_EQ(watcher->WaitExit(kWaitMs), 1);
  EXPECT_TRUE(watcher->Operator().Contains("node 1: permission refused"))
      << watcher->Operator().Text();
  auto list = as_nobody({});
  EXPECT_EQ(list->WaitExit(kWaitMs), 0);
  EXPECT_TRUE(list->Operator().Contains("node 1  (permission refused")) << list->Operator().Text();
  // The node went on as if nothing had happened.
  ASSERT_TRUE(CallerTypesAndSees("e", kHut));
  ASSERT_TRUE(CallerTypesAndSees("n", kForest));
  CallerLeaves();
}

TEST_F(WatchTest, AListenerThatNeverAcceptsIsGivenUpOnInBoundedTime) {
  // Ours, so it is trusted; its queue of connections is full and never taken.
  std::string name =
      platform::WatchSocketName(platform_test::RealPath(dir_.Path()), "3", "0123456789abcdef");
  sockaddr_un address;
  socklen_t length = platform::WatchSocketAddress(name, address);
  int listener = socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), length), 0);
  ASSERT_EQ(listen(listener, 0), 0);
  std::vector<int> queued;
  for (;;) {
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0);
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), length) != 0) {
      close(fd);
      break;
    }
    queued.push_back(fd);
    ASSERT_LT(queued.size(), 16u);
  }
  auto watcher = StartWatch({"3"});
  // It ends within the wait's bound instead of hanging on the connect.
  EXPECT_EQ(watcher->WaitExit(kWaitMs), 1);
  EXPECT_TRUE(watcher->Operator().Contains("node 3 (takes no connection now"))
      << watcher->Operator().Text();
  for (int fd : queued) close(fd);
  close(listener);
  CallerLeaves();
}

TEST_F(WatchTest, AKilledNodeLeavesNothingBehind) {
  auto watcher = StartWatch({"1"});
  ASSERT_TRUE(See(*watcher, kForest));
  EXPECT_GE(SocketsNamedFor(dir_.Path()), 1);
  node_->Signal(SIGKILL);
  EXPECT_EQ(node_->WaitExit(kWaitMs), 128 + SIGKILL);
  EXPECT_EQ(watcher->WaitExit(kWaitMs), 0);
  EXPECT_TRUE(watcher->Operator().Contains("node 1 ended, code unknown"))
      << watcher->Operator().Text();
  EXPECT_EQ(SocketsNamedFor(dir_.Path()), 0);
  EXPECT_FALSE(HoldsSocketFiles(dir_.Path()));
  auto list = StartWatch({});
  EXPECT_EQ(list->WaitExit(kWaitMs), 0);
  EXPECT_FALSE(list->Operator().Contains("node 1")) << list->Operator().Text();
  EXPECT_TRUE(list->Operator().Contains("no node is running")) << list->Operator().Text();
}

TEST_F(WatchTest, AConnectionFloodFromAnotherUserLeavesTheEchoQuick) {
  // Refused peers when we can be another user; our own (served, then turned away
  // as too many) otherwise.
  int uid = -1, gid = -1;
  if (passwd* nobody = geteuid() == 0 ? getpwnam("nobody") : nullptr) {
    uid = static_cast<int>(nobody->pw_uid);
    gid = static_cast<int>(nobody->pw_gid);
  }
  ASSERT_TRUE(CallerTypesAndSees("e", kHut));
  ASSERT_TRUE(CallerTypesAndSees("h", kMenu));
  ASSERT_TRUE(CallerTypesAndSees("d", "Who do you want to disfigure ?"));
  std::string name = platform_test::NodeSocketName(dir_.Path(), "1");
  ASSERT_FALSE(name.empty());
  platform_test::ConnectionFlood flood(name, 8, uid, gid);
  ASSERT_TRUE(flood.WaitReady(kWaitMs));
  ASSERT_TRUE(PumpUntil({node_.get()}, [&] { return flood.Connections() > 100; }));
  long before = flood.Connections();
  // Without a bound on accepts a wait the caller got no echo while the flood lasted;
  // a few milliseconds are expected, this bound is only generous.
  constexpr int kEchoBoundMs = 1000;
  int64_t slowest = 0;
  for (int round = 0; round < 20; ++round) {
    for (auto [key, echo] : {std::pair{"a", "a"}, std::pair{"\b", "\b \b"}}) {
      size_t from = node_->Caller().Raw().size();
      int64_t start = platform_test::NowMs();
      node_->SendCaller(key);
      ASSERT_TRUE(node_->WaitUntil(
          [&] { return node_->Caller().Raw().find(echo, from) != std::string::npos; },
          kEchoBoundMs))
          << "round " << round << ": no echo within " << kEchoBoundMs << " ms";
      slowest = std::max(slowest, platform_test::NowMs() - start);
    }
    node_->Pump(20);  // a typist's pace, so the flood runs alongside the whole time
  }
  // The flood went on meanwhile.
  EXPECT_GT(flood.Connections(), before) << "slowest echo " << slowest << " ms";
  node_->Signal(SIGTERM);
  EXPECT_EQ(node_->WaitExit(kWaitMs), 143);
}

// How the game directory lets the node's user write it.
enum class GameOwner { kNodesUser, kNodesGroup };

// A node run by nobody, as a BBS runs its doors under a user of their own, in a
// game directory nobody may write; before it started, a third user bound names
// under the directory's prefix: the old fixed name of node 1, names of the node's
// form for node 1, and one for node 2 that no node has.
class OtherUsersWatchTest : public ::testing::TestWithParam<GameOwner> {
 protected:
  static constexpr int kThirdUser = 4242;

  void SetUp() override {
    if (std::string why = WhyNotAsNobody(); !why.empty()) GTEST_SKIP() << why;
    passwd* nobody = getpwnam("nobody");
    WriteSampleGame(dir_, 2400);
    // nobody's own, or root's with nobody's group allowed to write.
    bool own = GetParam() == GameOwner::kNodesUser;
    for (const std::string& path : {dir_.Path(), dir_.File("Player.Dat"), dir_.File("Info.1")}) {
      ASSERT_EQ(chown(path.c_str(), own ? nobody->pw_uid : 0, nobody->pw_gid), 0) << path;
      ASSERT_EQ(
          chmod(path.c_str(), path == dir_.Path() ? (own ? 0755 : 0775) : (own ? 0644 : 0664)), 0);
    }
    std::string prefix = platform::WatchSocketPrefix(platform_test::RealPath(dir_.Path()));
    squatter_ =
        platform_test::Squatter(kThirdUser, kThirdUser,
                                {prefix + "1", prefix + "1:0000000000000000",
                                 prefix + "1:ffffffffffffffff", prefix + "2:0123456789abcdef"});
    ASSERT_TRUE(squatter_->WaitReady(kWaitMs));
    node_ = StartNode(dir_, true);
    ASSERT_TRUE(node_->WaitForText(node_->Caller(), kForest, kWaitMs)) << node_->Caller().Text();
  }

  std::unique_ptr<Program> StartWatch(bool asNobody, std::vector<std::string> args) {
    // Wide enough that no line of a listing or a refusal wraps.
    ProgramOptions options{.path = kWatch,
                           .args = std::move(args),
                           .cwd = dir_.Path(),
                           .env = {{"NO_COLOR", ""}},
                           .cols = 200};
    return std::make_unique<Program>(asNobody ? AsNobody(std::move(options)) : options);
  }

  bool CallerSees(Program& watcher, const std::string& text) {
    bool seen = PumpUntil({node_.get(), &watcher}, [&] { return node_->Caller().Contains(text); });
    EXPECT_TRUE(seen) << "caller never saw \"" << text << "\" on:\n" << node_->Caller().Text();
    return seen;
  }

  TempDir dir_;
  std::unique_ptr<platform_test::UserChild> squatter_;
  std::unique_ptr<Program> node_;
};

TEST_P(OtherUsersWatchTest, TheNodesUserAndRootWatchItAndRefuseTheThirdUsersSockets) {
  struct Case {
    const char* who;
    bool as_nobody;
    std::string refusal;  // why node 2, the third user's, is not shown
  };
  const Case cases[] = {
      {"the node's own user", true, "its socket belongs to another user"},
      {"root", false,
       "its socket belongs to uid " + std::to_string(kThirdUser) + ", who cannot write " +
           platform_test::RealPath(dir_.Path()) + ": not a node of this game"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.who);
    auto list = StartWatch(c.as_nobody, {});
    EXPECT_EQ(list->WaitExit(kWaitMs), 0);
    std::string text = list->Operator().Text();
    EXPECT_NE(text.find("node 1  Dragon  "), std::string::npos) << text;
    // node 1's squatted names are not listed beside the node itself.
    EXPECT_EQ(text.find("node 1  ("), std::string::npos) << text;
    EXPECT_NE(text.find("node 2  (" + c.refusal + ")"), std::string::npos) << text;

    auto refused = StartWatch(c.as_nobody, {"2"});
    EXPECT_EQ(refused->WaitExit(kWaitMs), 1);
    EXPECT_TRUE(refused->Operator().Contains("node 2: permission refused: " + c.refusal))
        << refused->Operator().Text();

    // The node itself, screen and keys.
    auto watcher = StartWatch(c.as_nobody, {"--keys", "1"});
    ASSERT_TRUE(PumpUntil({node_.get(), watcher.get()}, [&] {
      return watcher->Operator().Contains(kForest);
    })) << watcher->Operator().Text();
    watcher->SendOperator("e");
    ASSERT_TRUE(CallerSees(*watcher, kHut));
    watcher->SendOperator("n");
    ASSERT_TRUE(CallerSees(*watcher, kForest));
    watcher->SendOperator("\x1d");
    EXPECT_EQ(watcher->WaitExit(kWaitMs), 0);
  }
  node_->SendCaller("l");
  EXPECT_EQ(node_->WaitExit(kWaitMs), 0);
}

INSTANTIATE_TEST_SUITE_P(Directories, OtherUsersWatchTest,
                         ::testing::Values(GameOwner::kNodesUser, GameOwner::kNodesGroup),
                         [](const auto& info) {
                           return info.param == GameOwner::kNodesUser ? "OwnedByTheNodesUser"
                                                                      : "WritableByItsGroup";
                         });
// A listener that is no vandrel, with vandrel-watch connected to it and its hello
// taken: it answers with whatever a test says.
struct FakeNode {
  TempDir dir;
  int listener = -1;
  int fd = -1;
  std::unique_ptr<Program> watcher;
  ~FakeNode() {
    if (fd >= 0) close(fd);
    if (listener >= 0) close(listener);
  }
  void Send(const std::string& bytes) {
    ASSERT_EQ(send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL),
              static_cast<ssize_t>(bytes.size()));
  }
};

void Attach(FakeNode& node) {
  node.listener = socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(node.listener, 0);
  sockaddr_un address;
  socklen_t length = platform::WatchSocketAddress(
      platform::WatchSocketName(platform_test::RealPath(node.dir.Path()), "3", "0123456789abcdef"),
      address);
  ASSERT_EQ(bind(node.listener, reinterpret_cast<sockaddr*>(&address), length), 0);
  ASSERT_EQ(listen(node.listener, 1), 0);
  node.watcher = std::make_unique<Program>(
      ProgramOptions{.path = kWatch, .args = {"3"}, .cwd = node.dir.Path()});
  pollfd p{node.listener, POLLIN, 0};
  ASSERT_EQ(poll(&p, 1, kWaitMs), 1);
  node.fd = accept(node.listener, nullptr, nullptr);
  ASSERT_GE(node.fd, 0);
  std::string hello;
  for (platform::WatchFrame frame; hello.empty();) {
    char buf[64];
    ssize_t n = recv(node.fd, buf, sizeof buf, 0);
    ASSERT_GT(n, 0);
    std::string got(buf, static_cast<size_t>(n));
    if (platform::TakeWatchMessage(got, frame) == platform::TakeResult::kTaken)
      hello = frame.payload;
  }
  ASSERT_EQ(hello.size(), 2u);
  EXPECT_EQ(hello[0], static_cast<char>(platform::kWatchVersion));
}

std::string Delta(const std::string& parts) {
  return platform::EncodeWatchMessage(platform::WatchMessage::kDelta, parts);
}

std::string BlankScreen() {
  return platform::EncodeWatchMessage(
      platform::WatchMessage::kScreen,
      platform::EncodeScreen(platform::ScreenCells{}, platform::DefaultVgaPalette()));
}

TEST(WatchFakeNode, WhatCannotBeAScreenIsGarbageTheWatcherEndsOn) {
  const std::string screen = BlankScreen();
  const std::pair<const char*, std::string> cases[] = {
      {"a change before any screen", Delta("k\x01\x01\x06\x07")},
      {"a change past the last cell", screen + Delta(std::string("c\xd0\x07\x01\x00", 5) + "ab")},
      {"the cursor outside the screen", screen + Delta("k\x51\x01\x06\x07")},
      {"an unknown part", screen + Delta("?")},
      {"a screen cut short",
       platform::EncodeWatchMessage(platform::WatchMessage::kScreen, std::string(100, 'x'))},
  };
  for (const auto& [what, sent] : cases) {
    SCOPED_TRACE(what);
    FakeNode node;
    ASSERT_NO_FATAL_FAILURE(Attach(node));
    node.Send(sent);
    EXPECT_EQ(node.watcher->WaitExit(kWaitMs), 1);
    EXPECT_TRUE(node.watcher->Operator().Contains("node 3 sent garbage"))
        << node.watcher->Operator().Text();
    EXPECT_TRUE(node.watcher->Operator().CursorVisible());
  }
}

TEST(WatchFakeNode, AConnectionEndedIsALetGoOnlyWhileTheListenerStays) {
  {
    FakeNode kept;
    ASSERT_NO_FATAL_FAILURE(Attach(kept));
    kept.Send(BlankScreen());
    close(kept.fd);
    kept.fd = -1;
    EXPECT_EQ(kept.watcher->WaitExit(kWaitMs), 1);
    EXPECT_TRUE(kept.watcher->Operator().Contains("node 3 stopped serving this watcher"))
        << kept.watcher->Operator().Text();
  }
  // A killed node's connection can end a moment before its listener does.
  FakeNode killed;
  ASSERT_NO_FATAL_FAILURE(Attach(killed));
  killed.Send(BlankScreen());
  close(killed.fd);
  killed.fd = -1;
  killed.watcher->Pump(100);
  close(killed.listener);
  killed.listener = -1;
  EXPECT_EQ(killed.watcher->WaitExit(kWaitMs), 0);
  EXPECT_TRUE(killed.watcher->Operator().Contains("node 3 ended, code unknown"))
      << killed.watcher->Operator().Text();
}

}  // namespace
}  // namespace e2e
