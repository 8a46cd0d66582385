// Inuse.Flg as each kind of node finds it: free, held by a live node, left by a
// dead one, made by hand or by another program, or a link in its place.
#include "module/node_lock.h"

#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "door/door_fixture.h"
#include "module/module_state.h"
#include "module_fixture.h"

using namespace door;
using namespace module;

namespace module_test {
namespace {

const char kStaleText[] = "vandrel node lock\nprogram vandrel\npid 4242\nhost oldbox\nnode 7\n";
const char kStaleNote[] =
    "stale lock taken over (Inuse.Flg left by vandrel pid 4242 on oldbox, node 7)";
const char kBusy[] = "(Someone in another node is using this IGM !)";

// Whether another open file description can take the lock's flock right now.
bool Flockable(const std::string& path) {
  int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return false;
  bool free = flock(fd, LOCK_EX | LOCK_NB) == 0;
  close(fd);
  return free;
}

class NodeLockTest : public doortest::DoorTest {
 protected:
  void SetUp() override {
    DoorTest::SetUp();
    ResetModuleForTests();
    EnterTempDir(dir_, old_cwd_);
  }
  void TearDown() override {
    LeaveTempDir(dir_, old_cwd_);
    DoorTest::TearDown();
  }

  // TakeNodeLock in a child on node 3; the report says whether it owns the
  // lock, whether the lock's flock was held, and what the local screen showed.
  doortest::ChildEnd Take() {
    return doortest::RunToEnd(
        [&] {
          ResetModuleForTests();
          TheModule().NodeNumber = "3";
          OpenLocal();
          keys_.Type("x");
          TakeNodeLock();
        },
        [] {
          return std::string(TheModule().LockOwner ? "owner" : "outside") +
                 (Flockable("Inuse.Flg") ? "" : " flocked") + "\n" + ScreenText();
        });
  }

  std::string dir_;
  std::string old_cwd_;
};

TEST_F(NodeLockTest, AFreeOrStaleLockIsTakenWithTheOwnerWrittenIn) {
  for (bool stale : {false, true}) {
    SCOPED_TRACE(stale ? "stale" : "free");
    std::remove("Inuse.Flg");
    if (stale) WriteFile("Inuse.Flg", kStaleText);
    doortest::ChildEnd end = Take();
    EXPECT_EQ(end.code, 99);
    EXPECT_EQ(end.report.substr(0, end.report.find('\n')), "owner flocked");
    EXPECT_EQ(end.report.find(kStaleNote) != std::string::npos, stale) << end.report;
    std::string text = ReadFile("Inuse.Flg");
    EXPECT_TRUE(IsLockOwnerText(text)) << text;
    EXPECT_NE(text.find("\npid "), std::string::npos) << text;
    EXPECT_EQ(text.find("pid 4242"), std::string::npos) << text;
    EXPECT_NE(text.find("\nhost " + LockHostName() + "\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\nnode 3\n"), std::string::npos) << text;
  }
}

TEST_F(NodeLockTest, ALiveLockAndLocksNotOursAreRespected) {
  struct Case {
    const char* what;
    std::string text;
    bool hold_flock;
  };
  const Case cases[] = {
      {"empty, made by hand", "", false},
      {"another program's", "BUSY\r\n", false},
      {"ours, its node alive", kStaleText, true},
      {"ours in part only", "vandrel node lockX\npid 1\n", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteFile("Inuse.Flg", c.text);
    int holder = open("Inuse.Flg", O_RDONLY | O_CLOEXEC);
    ASSERT_GE(holder, 0);
    if (c.hold_flock) {
      ASSERT_EQ(flock(holder, LOCK_EX | LOCK_NB), 0);
    }
    doortest::ChildEnd end = Take();
    close(holder);
    EXPECT_EQ(end.code, 0);
    EXPECT_EQ(end.report.rfind("outside", 0), 0u) << end.report;
    EXPECT_NE(end.report.find(kBusy), std::string::npos) << end.report;
    EXPECT_EQ(ReadFile("Inuse.Flg"), c.text);
  }
}

TEST_F(NodeLockTest, ADirectoryInItsPlaceIsRespected) {
  ASSERT_EQ(mkdir("Inuse.Flg", 0755), 0);
  doortest::ChildEnd end = Take();
  EXPECT_EQ(end.code, 0);
  EXPECT_NE(end.report.find(kBusy), std::string::npos) << end.report;
}

TEST_F(NodeLockTest, ALinkInItsPlaceIsRefusedAndNothingIsWrittenThrough) {
  WriteFile("target", kStaleText);
  for (const char* to : {"target", "nowhere"}) {
    SCOPED_TRACE(to);
    std::remove("Inuse.Flg");
    ASSERT_EQ(symlink(to, "Inuse.Flg"), 0);
    doortest::ChildEnd end = Take();
    EXPECT_EQ(end.code, 5);
    EXPECT_NE(end.report.find("Inuse.Flg is a symbolic link: refused"), std::string::npos)
        << end.report;
    EXPECT_EQ(ReadFile("target"), kStaleText);
    EXPECT_FALSE(FileExists("nowhere"));
    struct stat st {};
    ASSERT_EQ(lstat("Inuse.Flg", &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
  }
}

TEST_F(NodeLockTest, ReleaseRemovesOnlyTheFileItTook) {
  for (bool replaced : {false, true}) {
    SCOPED_TRACE(replaced ? "replaced by hand" : "as taken");
    std::remove("Inuse.Flg");
    doortest::ChildEnd end = doortest::RunToEnd(
        [&] {
          ResetModuleForTests();
          TheModule().NodeNumber = "3";
          OpenLocal();
          TakeNodeLock();
          if (replaced) {
            std::remove("Inuse.Flg");
            WriteFile("Inuse.Flg", "BUSY\r\n");
          }
          ReleaseNodeLock();
        },
        [] { return std::string(); });
    EXPECT_EQ(end.code, 99);
    EXPECT_EQ(FileExists("Inuse.Flg"), replaced);
  }
}

TEST(LockOwnerText, SaysWhoHoldsItAndIsToldFromOthers) {
  std::string text = LockOwnerText(4242, "oldbox", "7");
  EXPECT_EQ(text, kStaleText);
  EXPECT_TRUE(IsLockOwnerText(text));
  EXPECT_EQ(LockOwnerSummary(text), "vandrel pid 4242 on oldbox, node 7");
  EXPECT_EQ(LockOwnerSummary("vandrel node lock\n"), "? pid ? on ?, node ?");
  // What the file says reaches the sysop's screen: no control bytes.
  EXPECT_EQ(LockOwnerSummary("vandrel node lock\nprogram \x1b[2J\npid 1\r\nhost a\x07\n"),
            "?[2J pid 1? on a?, node ?");
  for (const char* other : {"", "vandrel node lock", "Vandrel node lock\n", " vandrel node lock\n"})
    EXPECT_FALSE(IsLockOwnerText(other)) << other;
}

}  // namespace
}  // namespace module_test
