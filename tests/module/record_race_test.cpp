// Two nodes serving the same victim at once while the host game changes the
// victim's record on a third, every one under the record's lock: no update lost.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include "module/player_file.h"
#include "module_fixture.h"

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

}  // namespace
}  // namespace module_test
