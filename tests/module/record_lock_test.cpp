// Waiting for another node's lock on a record: bounded, and ended in order by a
// hang-up or a signal, with nothing written.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <string>

#include "door/door_state.h"
#include "fakes/fake_clock.h"
#include "module/module_state.h"
#include "module/player_file.h"
#include "module/services.h"
#include "module_fixture.h"
#include "platform/process/clock.h"
#include "platform/process/process_exit.h"
#include "platform/terminal/terminal_keyboard.h"

using namespace door;
using namespace module;

namespace module_test {
namespace {

struct LockCase {
  const char* name;
  // What happens at the n-th retry of the lock (from 1) while it is held.
  std::function<void(int retry, pid_t holder)> during;
  int code;
  bool changed;  // the record holds the change afterwards
};

void PrintTo(const LockCase& l, std::ostream* os) {
  *os << l.name;
}

// Player.Dat of three records, one of which another process can hold locked.
class HeldRecordTest : public GameDirTest {
 protected:
  void SetUp() override {
    GameDirTest::SetUp();
    for (int i = 0; i < 3; ++i)
      records_.push_back(
          MakeRecord({.name = "Player" + std::to_string(i), .gold = 200000, .charm = 50}, i));
    WriteFile("Player.Dat", FileBytes(records_));
  }
  void TearDown() override {
    if (holder_ > 0) {
      kill(holder_, SIGKILL);
      waitpid(holder_, nullptr, 0);
    }
    GameDirTest::TearDown();
  }

  void HoldRecordInAnotherProcess(int index) {
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    holder_ = fork();
    if (holder_ == 0) {
      int fd = open("Player.Dat", O_RDWR);
      struct flock lock = RecordLock(index, F_WRLCK);
      if (fd < 0 || fcntl(fd, F_SETLK, &lock) != 0) _exit(1);
      if (write(ready[1], "k", 1) != 1) _exit(1);
      for (;;) pause();
    }
    char k = 0;
    ASSERT_EQ(read(ready[0], &k, 1), 1);
    close(ready[0]);
    close(ready[1]);
  }

  std::vector<PlayerRecord> records_;
  pid_t holder_ = -1;
};

// The player's record, 1, held.
class RecordLockWait : public HeldRecordTest, public ::testing::WithParamInterface<LockCase> {
 protected:
  void SetUp() override {
    HeldRecordTest::SetUp();
    HoldRecordInAnotherProcess(1);
  }
};

// The holder is killed and its lock seen gone before the next try (the door's
// fake clock lets no real time pass between tries).
void EndHolder(pid_t holder, int32_t index = 1) {
  kill(holder, SIGKILL);
  int fd = open("Player.Dat", O_RDWR);
  for (int i = 0; i < 5000; ++i) {
    struct flock probe = RecordLock(index, F_WRLCK);
    if (fcntl(fd, F_GETLK, &probe) == 0 && probe.l_type == F_UNLCK) break;
    usleep(1000);
  }
  close(fd);
}

// In the death test's child: the door opened on a fake clock, so the whole wait
// passes without sleeping, the case's doings at each retry.
void StartDoorWaitingOnAFakeClock(const LockCase& c, pid_t holder) {
  platform::InstallSignalHandlers();
  OpenLocalDoor();
  static fakes::FakeClock clock;
  static int retries;
  retries = 0;
  clock.on_sleep = [&c, holder](int) { c.during(++retries, holder); };
  platform::SetClock(&clock);
}

// Runs in the death test's child: the door's clock is a fake one, so the whole
// wait passes without sleeping.
void ChangeRecordOne(const LockCase& c, pid_t holder) {
  StartDoorWaitingOnAFakeClock(c, holder);
  int fd = open("Player.Dat", O_RDWR);
  UpdateRecord(fd, 1, [](PlayerRecord& r) { r.SetGold(4242); });
  platform::EndProcess(77);
}

// The player at record 1 disfigures record 0 (its lock, the lower, is taken
// first), a lock of another process on one of them awaited.
void BuyOnRecordZero(const LockCase& c, pid_t holder, const PlayerRecord& player) {
  StartDoorWaitingOnAFakeClock(c, holder);
  ModuleState& m = TheModule();
  m.PlayerIndex = 1;
  m.PlayerHandle = "Player1";
  m.CurrentPlayer = player;
  static ScriptedKeyboard keys("y ");
  platform::SetKeyboard(&keys);
  RunService(*FindService('D'), "player0");
  platform::EndProcess(77);
}

TEST_P(RecordLockWait, PurchaseEndsInOrderWritingNothing) {
  const LockCase& c = GetParam();
  EXPECT_EXIT(BuyOnRecordZero(c, holder_, records_[1]), ::testing::ExitedWithCode(c.code), "");
  std::vector<PlayerRecord> expected = records_;
  if (c.changed) {
    expected[0].SetCharm(DisfiguredCharm(records_[0].Charm()));
    expected[1].SetGold(100000);
  }
  EXPECT_EQ(ReadFile("Player.Dat"), FileBytes(expected));
  EXPECT_EQ(FileExists("Mail0.Dat"), c.changed);
}

// SIGTERM comes just as the other node lets the victim's record go: the
// purchase is found whole or not begun, never half done, and the signal ends
// the call.
TEST_F(HeldRecordTest, SignalAsTheLockIsFreedLeavesThePurchaseWholeOrUndone) {
  HoldRecordInAnotherProcess(0);
  const LockCase c{"",
                   [](int retry, pid_t holder) {
                     if (retry != 10) return;
                     EndHolder(holder, 0);
                     raise(SIGTERM);
                   },
                   0, false};
  EXPECT_EXIT(BuyOnRecordZero(c, holder_, records_[1]), ::testing::ExitedWithCode(128 + SIGTERM),
              "");
  std::vector<PlayerRecord> bought = records_;
  bought[0].SetCharm(DisfiguredCharm(records_[0].Charm()));
  bought[1].SetGold(100000);
  const std::string now = ReadFile("Player.Dat");
  const bool whole = now == FileBytes(bought);
  EXPECT_TRUE(whole || now == FileBytes(records_));
  EXPECT_EQ(FileExists("Mail0.Dat"), whole);
}

TEST_P(RecordLockWait, EndsInOrderWritingNothing) {
  const LockCase& c = GetParam();
  EXPECT_EXIT(ChangeRecordOne(c, holder_), ::testing::ExitedWithCode(c.code), "");
  std::vector<PlayerRecord> after = ParseRecords(ReadFile("Player.Dat"));
  ASSERT_EQ(after.size(), 3u);
  EXPECT_EQ(after[0], records_[0]);
  EXPECT_EQ(after[2], records_[2]);
  if (c.changed)
    EXPECT_EQ(after[1].Gold(), 4242);
  else
    EXPECT_EQ(after[1], records_[1]);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RecordLockWait,
    ::testing::Values(LockCase{"HeldPastTheBoundIsAccessDenied", [](int, pid_t) {}, 5, false},
                      LockCase{"HangUpWhileWaiting",
                               [](int retry, pid_t) {
                                 if (retry == 10) raise(SIGHUP);
                               },
                               0, false},
                      LockCase{"TerminatedWhileWaiting",
                               [](int retry, pid_t) {
                                 if (retry == 10) raise(SIGTERM);
                               },
                               128 + SIGTERM, false},
                      // Thirty seconds of the door's clock:
                      // still taken at the last try.
                      LockCase{"FreedAtTheLastTry",
                               [](int retry, pid_t holder) {
                                 if (retry == kRecordLockWaitMs / kRecordLockRetryMs)
                                   EndHolder(holder);
                               },
                               77, true}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace module_test
