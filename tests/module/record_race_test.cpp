// Nodes changing the same records at once, every one under the records' locks:
// no update lost, and no node waiting on another for ever.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <initializer_list>

#include "fakes/fake_clock.h"
#include "module/player_file.h"
#include "module_fixture.h"
#include "platform/process/clock.h"

using namespace module;

namespace module_test {
namespace {

constexpr int kRounds = 300;

// The host game's way: lock the record, read it, change it, write it, unlock.
void HostGameRaisesCharm(int fd, int32_t index) {
  struct flock lock = RecordLock(index, F_WRLCK);
  if (fcntl(fd, F_SETLKW, &lock) != 0) _exit(2);
  PlayerRecord r;
  if (pread(fd, r.bytes.data(), kPlayerRecordSize, lock.l_start) != kPlayerRecordSize) _exit(3);
  r.SetCharm(static_cast<int16_t>(r.Charm() + 1));
  if (pwrite(fd, r.bytes.data(), kPlayerRecordSize, lock.l_start) != kPlayerRecordSize) _exit(4);
  lock.l_type = F_UNLCK;
  fcntl(fd, F_SETLK, &lock);
}

class RecordRace : public GameDirTest {};

TEST_F(RecordRace, NoUpdateIsLost) {
  std::vector<PlayerRecord> records;
  for (int i = 0; i < 3; ++i) records.push_back(MakeRecord({"Player" + std::to_string(i)}, i));
  WriteFile("Player.Dat", FileBytes(records));
  pid_t children[3];
  for (int c = 0; c < 3; ++c) {
    children[c] = fork();
    if (children[c] == 0) {
      int fd = open("Player.Dat", O_RDWR);
      if (fd < 0) _exit(1);
      for (int i = 0; i < kRounds; ++i) {
        if (c == 2)
          HostGameRaisesCharm(fd, 1);
        else
          UpdateRecord(fd, 1, [](PlayerRecord& r) { r.SetGold(r.Gold() + 1); });
      }
      _exit(0);
    }
  }
  for (pid_t child : children) {
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  }
  std::vector<PlayerRecord> after = ParseRecords(ReadFile("Player.Dat"));
  ASSERT_EQ(after.size(), 3u);
  EXPECT_EQ(after[1].Gold(), records[1].Gold() + 2 * kRounds);
  EXPECT_EQ(after[1].Charm(), records[1].Charm() + kRounds);
  EXPECT_EQ(after[0], records[0]);
  EXPECT_EQ(after[2], records[2]);
}

// One node's purchase, its lock waits stepped by the test: each retry of a held
// lock says so on `waiting` and goes on once the test lets it through `gate`
// (for good once the gate is closed). The door's clock is a fake one, so a lock
// never freed ends the bound within seconds.
pid_t StartSteppedPurchase(int32_t payer, int32_t victim, int waiting, int gate,
                           std::initializer_list<int> testEnds) {
  pid_t pid = fork();
  if (pid != 0) return pid;
  for (int fd : testEnds) close(fd);
  static fakes::FakeClock clock;
  clock.on_sleep = [&](int) {
    if (write(waiting, "w", 1) != 1) _exit(9);
    char go;
    ssize_t n = read(gate, &go, 1);
    if (n < 0) _exit(9);
    // Run free, the fake thirty seconds lasting some three real ones: the other
    // node has time to finish even on a loaded machine.
    if (n == 0) usleep(2000);
  };
  platform::SetClock(&clock);
  int fd = open("Player.Dat", O_RDWR);
  if (fd < 0) _exit(1);
  LockRecordPair(fd, payer, victim);
  PlayerRecord p = ReadRecord(fd, payer);
  PlayerRecord v = ReadRecord(fd, victim);
  p.SetGold(p.Gold() - 1);
  v.SetCharm(static_cast<int16_t>(v.Charm() + 1));
  WriteRecord(fd, victim, v);
  WriteRecord(fd, payer, p);
  UnlockRecordPair(fd, payer, victim);
  _exit(0);
}

// The child's exit code, or -1 when it had to be killed after ten seconds; 0 in
// child once it is gone.
int ExitCodeWithin10s(pid_t& child) {
  int code = -1;
  for (int i = 0; i < 1000 && child > 0; ++i) {
    int status = 0;
    if (waitpid(child, &status, WNOHANG) == child) {
      child = 0;
      if (WIFEXITED(status)) code = WEXITSTATUS(status);
    } else {
      usleep(10000);
    }
  }
  if (child > 0) {
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    child = 0;
  }
  return code;
}

// Children a failed assertion left behind do not outlive the test.
struct Children {
  pid_t host = 0, a = 0, b = 0;
  ~Children() {
    for (pid_t* p : {&host, &a, &b})
      if (*p > 0) {
        kill(*p, SIGKILL);
        waitpid(*p, nullptr, 0);
      }
  }
};

bool NextWait(int waiting) {
  pollfd p{waiting, POLLIN, 0};
  char w;
  return poll(&p, 1, 10000) == 1 && read(waiting, &w, 1) == 1;
}

// Two players buying on each other at the same moment, in the one interleaving
// where the node that locked its own record first would hold it while waiting
// for the other's, and the other the reverse: both would wait out the bound.
TEST_F(RecordRace, NodesBuyingOnEachOtherNeverWaitOnEachOther) {
  std::vector<PlayerRecord> records;
  for (int i = 0; i < 3; ++i)
    records.push_back(MakeRecord({.name = "Player" + std::to_string(i), .gold = 5000}, i));
  WriteFile("Player.Dat", FileBytes(records));
  // The host game holds record 2 for a moment.
  int held[2];
  ASSERT_EQ(pipe(held), 0);
  Children children;
  pid_t& host = children.host;
  host = fork();
  if (host == 0) {
    int fd = open("Player.Dat", O_RDWR);
    struct flock lock = RecordLock(2, F_WRLCK);
    if (fd < 0 || fcntl(fd, F_SETLK, &lock) != 0 || write(held[1], "h", 1) != 1) _exit(1);
    for (;;) pause();
  }
  char h;
  ASSERT_EQ(read(held[0], &h, 1), 1);
  int waiting[2], gateA[2], gateB[2];
  ASSERT_EQ(pipe(waiting), 0);
  ASSERT_EQ(pipe(gateA), 0);
  ASSERT_EQ(pipe(gateB), 0);
  // Player 0 buys on 2: takes record 0 and waits for 2.
  pid_t& a = children.a;
  a = StartSteppedPurchase(0, 2, waiting[1], gateA[0], {gateA[1], gateB[1]});
  ASSERT_TRUE(NextWait(waiting[0]));
  // Player 2 buys on 0 and waits too (for 0, or for his own 2 if he took it first).
  pid_t& b = children.b;
  b = StartSteppedPurchase(2, 0, waiting[1], gateB[0], {gateA[1], gateB[1]});
  ASSERT_TRUE(NextWait(waiting[0]));
  kill(host, SIGKILL);
  waitpid(host, nullptr, 0);
  host = 0;
  // Player 2's node tries again first, then both run free.
  ASSERT_EQ(write(gateB[1], "g", 1), 1);
  ASSERT_TRUE(NextWait(waiting[0]));
  close(gateA[1]);
  close(gateB[1]);
  EXPECT_EQ(ExitCodeWithin10s(a), 0);
  EXPECT_EQ(ExitCodeWithin10s(b), 0);
  for (int fd : {held[0], held[1], waiting[0], waiting[1], gateA[0], gateB[0]}) close(fd);
  std::vector<PlayerRecord> after = ParseRecords(ReadFile("Player.Dat"));
  ASSERT_EQ(after.size(), 3u);
  for (int i : {0, 2}) {
    EXPECT_EQ(after[i].Gold(), 5000 - 1) << i;
    EXPECT_EQ(after[i].Charm(), records[i].Charm() + 1) << i;
  }
  EXPECT_EQ(after[1], records[1]);
}

}  // namespace
}  // namespace module_test
