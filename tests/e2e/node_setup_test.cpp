// The door as BBS packages really start it: the caller's socket handed over twice
// (as standard input and as a numbered descriptor), the operator's terminal closed
// while a caller plays, no terminal at all with the reports on standard error.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <memory>

#include "e2e/harness.h"
#include "e2e/module_game.h"

namespace e2e {
namespace {

constexpr int kWaitMs = 10000;

// A game whose caller is on one end of a socket pair (at descriptor `lineFd` in
// the door, also its standard input when `shareStdin`), the test on the other.
class SocketCall {
 public:
  struct Options {
    std::string prefix = "fd:";
    bool operator_terminal = false;
    bool share_stdin = false;
    bool stderr_pipe = false;
  };

  explicit SocketCall(Options options) {
    WriteSampleGame(dir, 38400);
    int sv[2];
    EXPECT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv), 0);
    int err[2] = {-1, -1};
    if (options.stderr_pipe && pipe2(err, O_CLOEXEC) != 0) ADD_FAILURE() << "pipe2";
    ProgramOptions program{
        .path = VANDREL_BIN,
        .args = {"1"},
        .cwd = dir.Path(),
        .env = {{"VANDREL_COM1", options.prefix + std::to_string(sv[1])}, {"NO_COLOR", ""}},
        .operator_terminal = options.operator_terminal,
        .keep_fds = {sv[1]},
        .stdin_fd = options.share_stdin ? sv[1] : -1,
        .stderr_fd = err[1]};
    door = std::make_unique<Program>(program);
    close(sv[1]);
    if (err[1] >= 0) close(err[1]);
    stderr_ = err[0];
    door->AttachCallerFd(sv[0]);
  }
  ~SocketCall() {
    if (stderr_ >= 0) close(stderr_);
  }

  bool CallerSees(const std::string& text) {
    bool seen = door->WaitForText(door->Caller(), text, kWaitMs);
    EXPECT_TRUE(seen) << "never saw \"" << text << "\":\n" << door->Caller().Text();
    return seen;
  }

  // What the door wrote on standard error (read once it has ended).
  std::string Stderr() {
    std::string out;
    char buf[4096];
    ssize_t n;
    while (stderr_ >= 0 && (n = read(stderr_, buf, sizeof buf)) > 0)
      out.append(buf, static_cast<size_t>(n));
    return out;
  }

  TempDir dir;
  std::unique_ptr<Program> door;

 private:
  int stderr_ = -1;
};

// The same socket as standard input and as the line: its bytes are the caller's,
// read once, through the telnet layer. A negotiation whose option byte is a menu
// key (IAC WILL 'L') must not leave the forest.
TEST(NodeSetup, StdinSharedWithTheLineIsNeverTheKeyboard) {
  SocketCall call({.prefix = "telnet:fd:", .share_stdin = true});
  ASSERT_TRUE(call.CallerSees(kForest));
  call.door->SendCaller(
      "\xff\xfb"
      "L");
  call.door->SendCaller("e");
  ASSERT_TRUE(call.CallerSees(kHut));
  call.door->SendCaller("nl");
  EXPECT_EQ(call.door->WaitExit(kWaitMs), 0);
  EXPECT_FALSE(FileExists(call.dir.File("Inuse.Flg")));
}

// The sysop closes their terminal while a caller plays on a socket: the local
// screen goes headless and the call goes on to its own end.
TEST(NodeSetup, OperatorsTerminalClosedDuringASocketCall) {
  SocketCall call({.operator_terminal = true});
  ASSERT_TRUE(call.CallerSees(kForest));
  ASSERT_TRUE(call.door->WaitForText(call.door->Operator(), kForest, kWaitMs));
  call.door->CloseOperator();
  call.door->Pump(300);
  EXPECT_FALSE(call.door->Exited());
  call.door->SendCaller("e");
  ASSERT_TRUE(call.CallerSees(kHut));
  call.door->SendCaller("nl");
  EXPECT_EQ(call.door->WaitExit(kWaitMs), 0);
  EXPECT_FALSE(FileExists(call.dir.File("Inuse.Flg")));
  EXPECT_NE(ReadFile(call.dir.File("Info.1")).find("\r\n29\r\nDragon\r\n"), std::string::npos)
      << ReadFile(call.dir.File("Info.1"));
}

// A BBS that signals its door with SIGHUP while the operator's terminal is still
// there means the caller has gone.
TEST(NodeSetup, HangupSignalWithTheTerminalThereIsALostCarrier) {
  SocketCall call({.operator_terminal = true});
  ASSERT_TRUE(call.CallerSees(kForest));
  ASSERT_TRUE(call.door->WaitForText(call.door->Operator(), kForest, kWaitMs));
  call.door->Signal(SIGHUP);
  EXPECT_EQ(call.door->WaitExit(kWaitMs), 0);
  EXPECT_TRUE(call.door->Operator().Contains("* Lost Carrier!")) << call.door->Operator().Text();
  EXPECT_FALSE(FileExists(call.dir.File("Inuse.Flg")));
}

struct HeadlessEnd {
  const char* what;
  void (*spoil)(const TempDir& dir);
  const char* keys;
  int code;
  const char* report;
};

void PrintTo(const HeadlessEnd& h, std::ostream* os) {
  *os << h.what;
}

class HeadlessReportTest : public ::testing::TestWithParam<HeadlessEnd> {};

// Without a terminal, a report made after the door opened reaches standard error.
TEST_P(HeadlessReportTest, ReachesStandardError) {
  const HeadlessEnd& c = GetParam();
  SocketCall call({.stderr_pipe = true});
  ASSERT_TRUE(call.CallerSees(kForest));
  c.spoil(call.dir);
  call.door->SendCaller(c.keys);
  EXPECT_EQ(call.door->WaitExit(kWaitMs), c.code);
  std::string errors = call.Stderr();
  EXPECT_NE(errors.find(c.report), std::string::npos) << errors;
  EXPECT_FALSE(FileExists(call.dir.File("Inuse.Flg")));
}

INSTANTIATE_TEST_SUITE_P(
    Ends, HeadlessReportTest,
    ::testing::Values(HeadlessEnd{"FatalError",
                                  [](const TempDir& dir) { WriteFile(dir.File("Player.Dat"), ""); },
                                  "Zork", 100, "Runtime error: I/O error 100"},
                      HeadlessEnd{"DropFileGoneAtExit",
                                  [](const TempDir& dir) { unlink(dir.File("Info.1").c_str()); },
                                  "l", 1, "Info.1 not found !\n"}),
    [](const auto& info) { return std::string(info.param.what); });

struct KeysEnd {
  const char* what;
  std::string keys;
  bool piped;  // else standard input is /dev/null
  int32_t gold_after;
};

void PrintTo(const KeysEnd& k, std::ostream* os) {
  *os << k.what;
}

class LocalKeysEndTest : public ::testing::TestWithParam<KeysEnd> {};

// A local call whose keys run out ends as a lost carrier, in order, at once
// instead of after the inactivity limit.
TEST_P(LocalKeysEndTest, EndsTheCallAsALostCarrier) {
  const KeysEnd& c = GetParam();
  TempDir dir;
  WriteSampleGame(dir);
  int in[2] = {-1, -1};
  if (c.piped && pipe2(in, O_CLOEXEC) != 0) FAIL() << "pipe2";
  Program door({.path = VANDREL_BIN,
                .args = {"1"},
                .cwd = dir.Path(),
                .env = {{"NO_COLOR", ""}},
                .operator_terminal = false,
                .stdin_fd = in[0]});
  if (c.piped) {
    close(in[0]);
    EXPECT_EQ(write(in[1], c.keys.data(), c.keys.size()), static_cast<ssize_t>(c.keys.size()));
    close(in[1]);
  }
  EXPECT_EQ(door.WaitExit(kWaitMs), 0);
  EXPECT_FALSE(FileExists(dir.File("Inuse.Flg")));
  EXPECT_NE(ReadFile(dir.File("Info.1")).find("\r\n29\r\nDragon\r\n"), std::string::npos)
      << ReadFile(dir.File("Info.1"));
  // The keys that came were all played first.
  EXPECT_EQ(Gold(ReadFile(dir.File("Player.Dat")), 0), c.gold_after);
}

INSTANTIATE_TEST_SUITE_P(Keyboards, LocalKeysEndTest,
                         ::testing::Values(KeysEnd{"NoKeysAtAll", "", false, 9000000},
                                           KeysEnd{"PipedKeysRunOut", "Gem", true, 9050000}),
                         [](const auto& info) { return std::string(info.param.what); });

// The reason a line could not be opened stays on the last screen.
TEST(NodeSetup, LineThatCannotBeOpenedIsSaidAgainAfterTheLostCarrier) {
  TempDir dir;
  WriteSampleGame(dir, 2400);
  Program door({.path = VANDREL_BIN,
                .args = {"1"},
                .cwd = dir.Path(),
                .env = {{"VANDREL_COM1", dir.File("no-such-tty")}, {"NO_COLOR", ""}}});
  EXPECT_EQ(door.WaitExit(kWaitMs), 0);
  std::string screen = door.Operator().Text();
  size_t lost = screen.find("* Lost Carrier!");
  ASSERT_NE(lost, std::string::npos) << screen;
  EXPECT_NE(screen.find("VANDREL_COM1: cannot open " + dir.File("no-such-tty"), lost),
            std::string::npos)
      << screen;
  EXPECT_FALSE(FileExists(dir.File("Inuse.Flg")));
}

}  // namespace
}  // namespace e2e
