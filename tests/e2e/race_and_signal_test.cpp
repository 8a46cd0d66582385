// Many nodes at once, signals at any moment and floods of keys: exactly one
// node inside, files whole, no lock left, and every end bounded in time and
// memory. Waits are bounds (a program that never ends fails), not stopwatches.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <memory>
#include <random>
#include <thread>

#include "e2e/harness.h"
#include "e2e/module_game.h"

namespace e2e {
namespace {

const char* kOccupied = "(Someone in another node is using this IGM !)";
const std::string kDisfigureMail =
    Mail("Dragon", "You've been disfigured! You Lost 10% of your Charm!");

// Two-digit node numbers, some with a 0 in them.
std::string NodeNumber(int i) {
  return std::to_string(10 + i);
}

// A record file is whole when each record is the old one, apart from the
// fields a disfigure changes (the payer's gold, the victim's charm).
bool RecordsWhole(const std::string& now, const std::string& before) {
  if (now.size() != before.size()) return false;
  for (size_t i = 0; i < now.size(); ++i) {
    bool gold = i >= 109 && i < 113;
    bool charm = i >= 5 * kRecordSize + 121 && i < 5 * kRecordSize + 123;
    if (!gold && !charm && now[i] != before[i]) return false;
  }
  return true;
}

TEST(NodeRace, FiftyNodesReleasedTogetherLetExactlyOneIn) {
  constexpr int kNodes = 50;
  TempDir dir;
  WriteFile(dir.File("Player.Dat"), EncodePlayers(SampleGame()));
  std::vector<std::unique_ptr<Program>> nodes;
  for (int i = 0; i < kNodes; ++i) {
    std::string node = NodeNumber(i);
    WriteFile(dir.File("Info." + node), DropFile(0, 30, "Dragon"));
    // Each node waits at the gate; the file "go" lets all go at once.
    nodes.push_back(std::make_unique<Program>(ProgramOptions{
        .path = "/bin/sh",
        .args = {"-c", "while [ ! -e go ]; do sleep 0.01; done; exec \"$0\" " + node, VANDREL_BIN},
        .cwd = dir.Path(),
        .env = {{"NO_COLOR", ""}}}));
  }
  for (auto& node : nodes) node->Pump(10);  // all started and waiting
  WriteFile(dir.File("go"), "");
  int inside = -1, outside = 0;
  for (int i = 0; i < kNodes; ++i) {
    Program& p = *nodes[i];
    ASSERT_TRUE(p.WaitUntil(
        [&] { return p.Operator().Contains(kForest) || p.Operator().Contains(kOccupied); }, 20000))
        << p.Operator().Text();
    if (p.Operator().Contains(kForest)) {
      EXPECT_EQ(inside, -1) << "nodes " << inside << " and " << i << " both inside";
      inside = i;
    } else {
      ++outside;
    }
  }
  EXPECT_NE(inside, -1);
  EXPECT_EQ(outside, kNodes - 1);
  EXPECT_TRUE(FileExists(dir.File("Inuse.Flg")));
  for (int i = 0; i < kNodes; ++i) nodes[i]->SendOperator(i == inside ? "l" : "q");
  for (int i = 0; i < kNodes; ++i) EXPECT_EQ(nodes[i]->WaitExit(10000), 0);
  EXPECT_FALSE(FileExists(dir.File("Inuse.Flg"))) << "lock left behind";
}

// One scripted session (a disfigure bought, then leaving) with a signal at a
// moment picked by the run's own seed.
TEST(SignalRace, SignalsAtRandomMomentsLeaveFilesWholeAndNoLock) {
  constexpr int kRuns = 20;
  const int signals[] = {SIGTERM, SIGINT, SIGHUP};
  const std::string players = EncodePlayers(SampleGame());
  const std::string drop = DropFile(0, 30, "Dragon");
  struct Run {
    TempDir dir;
    std::unique_ptr<Program> vandrel;
    int signal = 0;
    int at_ms = 0;
  };
  std::vector<std::unique_ptr<Run>> runs;
  for (int r = 0; r < kRuns; ++r) {
    auto run = std::make_unique<Run>();
    std::mt19937 seed(r);
    run->signal = signals[seed() % 3];
    run->at_ms = static_cast<int>(seed() % 4000);
    WriteFile(run->dir.File("Info.1"), drop);
    WriteFile(run->dir.File("Player.Dat"), players);
    run->vandrel = std::make_unique<Program>(ProgramOptions{
        .path = VANDREL_BIN, .args = {"1"}, .cwd = run->dir.Path(), .env = {{"NO_COLOR", ""}}});
    runs.push_back(std::move(run));
  }
  // The script's keys go to every run as it goes, and each run gets its
  // signal when its moment has come.
  const std::string keys = "ehdarcher\ry nnl";
  std::vector<bool> signalled(kRuns, false);
  for (int ms = 0, k = 0; ms < 4500; ms += 50) {
    if (ms >= 1500 && ms % 150 == 0 && k < static_cast<int>(keys.size())) {
      for (auto& run : runs)
        if (!run->vandrel->Exited()) run->vandrel->SendOperator(std::string(1, keys[k]));
      ++k;
    }
    for (int r = 0; r < kRuns; ++r) {
      if (!signalled[r] && ms >= runs[r]->at_ms) {
        signalled[r] = true;
        runs[r]->vandrel->Signal(runs[r]->signal);
      }
      runs[r]->vandrel->Pump(1);
    }
  }
  for (int r = 0; r < kRuns; ++r) {
    Run& run = *runs[r];
    int code = run.vandrel->WaitExit(10000);
    SCOPED_TRACE("run " + std::to_string(r) + ", signal " + std::to_string(run.signal) + " at " +
                 std::to_string(run.at_ms) + " ms, code " + std::to_string(code));
    // An end in order: by the signal, by the hang-up it stands for, or the
    // session's own end when the signal came after it.
    EXPECT_TRUE(code == 128 + run.signal || code == 0) << run.vandrel->Operator().Text();
    EXPECT_FALSE(FileExists(run.dir.File("Inuse.Flg"))) << "lock left behind";
    EXPECT_TRUE(RecordsWhole(ReadFile(run.dir.File("Player.Dat")), players));
    if (FileExists(run.dir.File("Mail5.Dat"))) {
      EXPECT_EQ(ReadFile(run.dir.File("Mail5.Dat")), kDisfigureMail);
    }
    std::string now = ReadFile(run.dir.File("Info.1"));
    EXPECT_EQ(now.substr(0, 12), drop.substr(0, 12));
    EXPECT_EQ(now.substr(now.size() - 20), drop.substr(drop.size() - 20));
  }
}

// Keys pour in without pause, from the operator's side (piped) or the
// caller's (who reads nothing back); SIGTERM in the middle ends the node
// within a second, and the flood never grows its memory.
struct FloodCase {
  const char* name;
  bool caller;
};

void PrintTo(const FloodCase& f, std::ostream* os) {
  *os << f.name;
}

class Flood : public ::testing::TestWithParam<FloodCase> {};

TEST_P(Flood, EndsOnSigtermWithinASecondAndStaysSmall) {
  const FloodCase& c = GetParam();
  TempDir dir;
  WriteSampleGame(dir, c.caller ? 38400 : 0);
  int flood[2];
  // Under AddressSanitizer freed memory is held back a while; the figure is
  // about what the node keeps, so nothing is held back.
  ProgramOptions options{.path = VANDREL_BIN,
                         .args = {"1"},
                         .cwd = dir.Path(),
                         .env = {{"NO_COLOR", ""}, {"ASAN_OPTIONS", "quarantine_size_mb=0"}}};
  // flood[0] is the test's end, flood[1] the node's.
  if (c.caller) {
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, flood), 0);
    options.keep_fds = {flood[1]};
    options.env.push_back({"VANDREL_COM1", "fd:" + std::to_string(flood[1])});
  } else {
    ASSERT_EQ(pipe(flood), 0);
    std::swap(flood[0], flood[1]);
    options.operator_terminal = false;
    options.stdin_fd = flood[1];
  }
  Program vandrel(options);
  close(flood[1]);
  fcntl(flood[0], F_SETFL, O_NONBLOCK);
  // Settled at the forest before the flood.
  for (int i = 0; i < 30; ++i) vandrel.Pump(100);
  long before = ProcStatusNumber(vandrel.Pid(), "VmRSS:");  // KiB
  ASSERT_GT(before, 0);
  // Keys that draw screens ("e" the hut, "n" back out), so output backs up too.
  std::string keys;
  for (int i = 0; i < 4096; ++i) keys += i % 2 ? 'n' : 'e';
  std::atomic<bool> stop{false};
  // A node that has ended reads no more: the writer must see EPIPE, not die.
  struct sigaction ignore {
  }, old{};
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGPIPE, &ignore, &old);
  std::thread writer([&] {
    while (!stop) {
      if (write(flood[0], keys.data(), keys.size()) < 0) usleep(1000);
    }
  });
  for (int i = 0; i < 20; ++i) vandrel.Pump(100);
  long peak = ProcStatusNumber(vandrel.Pid(), "VmHWM:");  // the peak so far
  vandrel.Signal(SIGTERM);
  int code = vandrel.WaitExit(1000);
  stop = true;
  writer.join();
  sigaction(SIGPIPE, &old, nullptr);
  close(flood[0]);
  EXPECT_EQ(code, 143) << "still running a second after SIGTERM";
  EXPECT_LT(peak - before, 8 * 1024) << "grew from " << before << " KiB to " << peak << " KiB";
  EXPECT_FALSE(FileExists(dir.File("Inuse.Flg")));
}

INSTANTIATE_TEST_SUITE_P(Sources, Flood,
                         ::testing::Values(FloodCase{"LocalKeys", false},
                                           FloodCase{"Caller", true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace e2e
