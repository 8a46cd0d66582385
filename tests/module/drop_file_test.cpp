// The drop file: values read at start, the 14-line rewrite at the end, the minutes
// left, and the atomic replacement that a full disk cannot cut short.
#include "module/drop_file.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <filesystem>
#include <functional>

#include "door/door_state.h"
#include "module/module_state.h"
#include "module_fixture.h"
#include "platform/process/file_replace.h"
#include "platform/process/process_exit.h"
#include "platform/process/text_lines.h"
#include "support/child_end.h"

using namespace door;
using namespace module;

namespace module_test {
namespace {

std::string Lines(int count, const std::string& prefix = "line") {
  std::string text;
  for (int i = 1; i <= count; ++i) text += prefix + std::to_string(i) + "\r\n";
  return text;
}

TEST(MinutesFromTimeText, TakesTheFixedFields) {
  struct Case {
    const char* text;
    const char* minutes;
  };
  const Case cases[] = {
      {"11:40:30", "700"}, {"00:00:59", "0"},   {"00:01:00", "1"}, {"-00:01:30", "0"},
      {"00:10:00", "10"},  {"16:39:59", "999"}, {"00:00:00", "0"},
  };
  for (const Case& c : cases) EXPECT_EQ(MinutesFromTimeText(c.text), c.minutes) << c.text;
}

TEST(MinutesLeftText, HandsBackWhatTheDoorCouldNotHold) {
  struct Case {
    const char* what;
    int32_t minutes_given;
    int32_t seconds_at_open;
    int32_t seconds_now;
    const char* minutes;
  };
  const Case cases[] = {
      {"as the door counts", 30, 1800, 1799, "29"},
      {"overrun", -5, -300, -310, "0"},
      {"a day, nothing used", 1440, 59999, 59999, "1440"},
      {"a day, 90 s used", 1440, 59999, 59909, "1438"},
      {"a day, the door ran out", 1440, 59999, -30, "439"},
      {"more than 32 bits of seconds", 40000000, 59999, 59999, "40000000"},
      {"over long ago", INT32_MIN, -60000, -60002, "-2147483648"},
      {"over by more than the door counts", -1001, -60000, -60090, "-1002"},
  };
  for (const Case& c : cases) {
    ResetForModuleTest();
    TheModule().MinutesLeft = c.minutes_given;
    TheModule().SecondsAtOpen = c.seconds_at_open;
    TheModule().DoorCounting = true;
    TheDoor().SecondsLeft = c.seconds_now;
    EXPECT_EQ(MinutesLeftText(), c.minutes) << c.what;
  }
  ResetForModuleTest();
}

class DropFileTest : public GameDirTest {
 protected:
  void SetUp() override {
    GameDirTest::SetUp();
    TheModule().NodeNumber = "1";
  }
};

// What the drop file's name may lead to. Links by another user are made only
// where the test runs as root (lchown needs it).
TEST_F(DropFileTest, OpensARegularFileOrALinkToOneOfTheLinksMaker) {
  constexpr uid_t kOther = 4321;
  struct Case {
    const char* what;
    std::function<void()> make;
    bool opens;
    const char* refusal;  // "" where it cannot be opened at all
    bool needs_root = false;
    int error = 0;  // why it cannot be opened, where it cannot
  };
  auto link = [](const char* to, uid_t owner) {
    EXPECT_EQ(symlink(to, "Info.1"), 0);
    if (owner != geteuid()) {
      EXPECT_EQ(lchown("Info.1", owner, owner), 0);
    }
  };
  const Case cases[] = {
      {"a file", [] { WriteFile("Info.1", "0\r\n"); }, true, ""},
      {"our link to a file",
       [&] {
         WriteFile("t", "0\r\n");
         link("t", geteuid());
       },
       true, ""},
      {"a missing file", [] {}, false, "", false, ENOENT},
      {"a dangling link", [&] { link("nowhere", geteuid()); }, false, "", false, ENOENT},
      {"a directory", [] { mkdir("Info.1", 0755); }, false, "", false, EISDIR},
      {"a FIFO", [] { mkfifo("Info.1", 0644); }, false, "Info.1 is not a regular file: refused"},
      {"a link to a directory",
       [&] {
         mkdir("d", 0755);
         link("d", geteuid());
       },
       false, "", false, EISDIR},
      {"another user's link to their own file",
       [&] {
         WriteFile("t", "0\r\n");
         EXPECT_EQ(chown("t", kOther, kOther), 0);
         link("t", kOther);
       },
       true, "", true},
      {"another user's link to our file",
       [&] {
         WriteFile("t", "0\r\n");
         link("t", kOther);
       },
       false, "Info.1 is a link made by another user to a file not theirs: refused", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.needs_root && geteuid() != 0) continue;
    for (const auto& entry : std::filesystem::directory_iterator(dir_))
      std::filesystem::remove_all(entry.path());
    c.make();
    std::string refusal = "stale";
    platform::OpenFailure failure;
    int fd = OpenDropFileChecked("Info.1", refusal, failure);
    EXPECT_EQ(fd >= 0, c.opens);
    EXPECT_EQ(refusal, c.refusal);
    if (!c.opens && refusal.empty()) {
      EXPECT_EQ(failure.error, c.error);
    }
    if (fd >= 0) close(fd);
  }
}

TEST_F(DropFileTest, ReadsTheSixValues) {
  WriteFile("Info.1",
            "300\r\nx\r\nx\r\nx\r\n  25\r\nDragon\r\nFirst\r\nLast\r\n257\r\n38400\r\nmore\r\n");
  ReadDropFile();
  const ModuleState& m = TheModule();
  EXPECT_EQ(m.PlayerIndex, 300);  // all 32 bits, not the low 8
  EXPECT_EQ(m.MinutesLeft, 25);
  EXPECT_EQ(m.PlayerHandle, "Dragon");
  EXPECT_EQ(m.PlayerRealName, "First Last");
  EXPECT_EQ(m.PortNumber, 1);  // low 8 bits of 257
  EXPECT_EQ(m.ConnectSpeed, 38400);
}

TEST_F(DropFileTest, ShortFileAndBadNumbersGiveEmptyTextsAndZeros) {
  WriteFile("INFO.1", "abc\r\n\r\n\r\n\r\n12x\r\nBob\r\nFirst\r\n");
  ReadDropFile();
  const ModuleState& m = TheModule();
  EXPECT_EQ(m.PlayerIndex, 0);
  EXPECT_EQ(m.MinutesLeft, 0);
  EXPECT_EQ(m.PlayerRealName, "First ");
  EXPECT_EQ(m.PortNumber, 0);
  EXPECT_EQ(m.ConnectSpeed, 0);
}

TEST_F(DropFileTest, MissingFileEndsWithCodeOneCreatingNothing) {
  EXPECT_EXIT(ReadDropFile(), ::testing::ExitedWithCode(1), "");
  EXPECT_TRUE(std::filesystem::is_empty(dir_));
}

// Runs IgmExit the way the process end does, in a child, with the door's time left.
int EndWithTimeLeft(int32_t secondsLeft, bool lockOwner, bool doorOpen = true,
                    rlim_t fileSizeLimit = RLIM_INFINITY) {
  pid_t pid = fork();
  if (pid == 0) {
    if (fileSizeLimit != RLIM_INFINITY) {
      // Writes past the limit fail with EFBIG, as on a disk that is full.
      signal(SIGXFSZ, SIG_IGN);
      rlimit limit{fileSizeLimit, fileSizeLimit};
      setrlimit(RLIMIT_FSIZE, &limit);
    }
    // The door opened with the drop file's 30 minutes and now holds secondsLeft.
    TheModule().MinutesLeft = 30;
    TheModule().SecondsAtOpen = 1800;
    TheModule().DoorCounting = doorOpen;
    TheDoor().SecondsLeft = secondsLeft;
    if (lockOwner) {
      TheModule().LockOwner = true;
      TheModule().LockPath = "Inuse.Flg";
    }
    platform::RegisterExitProcedure(IgmExit);
    platform::EndProcess(0);
  }
  return platform_test::WaitForEnd(pid);
}

TEST_F(DropFileTest, TwentyLinesAreRewrittenAsFourteenWithLineFiveReplaced) {
  std::string twenty = Lines(20);
  // Line 3 longer than 255 characters and line 7 ended by a bare LF.
  twenty.replace(twenty.find("line3"), 5, std::string(300, 'y'));
  twenty.replace(twenty.find("line7\r\n"), 7, "line7\n");
  WriteFile("Info.1", twenty);
  ASSERT_EQ(chmod("Info.1", 0640), 0);
  WriteFile("Inuse.Flg", "");
  EXPECT_EQ(EndWithTimeLeft(11 * 3600 + 40 * 60 + 30, true), 0);
  std::string expected = "line1\r\nline2\r\n" + std::string(255, 'y') + "\r\nline4\r\n700\r\n";
  for (int i = 6; i <= 14; ++i) expected += "line" + std::to_string(i) + "\r\n";
  EXPECT_EQ(ReadFile("Info.1"), expected);
  struct stat st {};
  ASSERT_EQ(stat("Info.1", &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  EXPECT_FALSE(FileExists("Inuse.Flg"));
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_), {}), 1) << "temp file left";
}

TEST_F(DropFileTest, EightLinesAreRewrittenWithSixEmptyLines) {
  WriteFile("Info.1", Lines(8));
  EXPECT_EQ(EndWithTimeLeft(59, false), 0);
  EXPECT_EQ(ReadFile("Info.1"),
            "line1\r\nline2\r\nline3\r\nline4\r\n0\r\nline6\r\nline7\r\nline8\r\n"
            "\r\n\r\n\r\n\r\n\r\n\r\n");
}

// The rewrite keeps the file's own line ends, decided by its first one.
TEST_F(DropFileTest, LineEndsStayAsTheHostWroteThem) {
  struct Case {
    const char* what;
    std::string text;
    const char* end;
  };
  const Case cases[] = {
      {"CR LF", Lines(14), "\r\n"},
      {"LF", "line1\nline2\nline3\nline4\n30\nline6\n", "\n"},
      {"mixed, LF first", "line1\nline2\r\nline3\r\nline4\r\n30\r\n", "\n"},
      {"mixed, CR LF first", "line1\r\nline2\nline3\nline4\n30\n", "\r\n"},
      {"no line end at all", "line1", "\r\n"},
  };
  for (const Case& c : cases) {
    WriteFile("Info.1", c.text);
    EXPECT_EQ(EndWithTimeLeft(600, false), 0) << c.what;
    std::vector<std::string> lines = platform::SplitTextLines(c.text, 14);
    lines[4] = "10";
    std::string expected;
    for (const std::string& line : lines) expected += line + c.end;
    EXPECT_EQ(ReadFile("Info.1"), expected) << c.what;
  }
}

TEST_F(DropFileTest, OverrunTimeWritesZero) {
  WriteFile("Info.1", Lines(14));
  EXPECT_EQ(EndWithTimeLeft(-90, false), 0);
  EXPECT_EQ(platform::SplitTextLines(ReadFile("Info.1"), 14)[4], "0");
}

TEST_F(DropFileTest, AnEndBeforeTheDoorOpenedKeepsTheMinutes) {
  WriteFile("Info.1", Lines(14));
  EXPECT_EQ(EndWithTimeLeft(0, false, false), 0);
  EXPECT_EQ(ReadFile("Info.1"), Lines(14));
}

TEST_F(DropFileTest, VanishedDropFileEndsWithCodeOneAndStillReleasesTheLock) {
  WriteFile("Inuse.Flg", "");
  EXPECT_EQ(EndWithTimeLeft(600, true), 1);
  EXPECT_FALSE(FileExists("Inuse.Flg"));
  EXPECT_FALSE(FileExists("Info.1"));
}

TEST_F(DropFileTest, LockOfAnotherNodeStays) {
  WriteFile("Info.1", Lines(14));
  WriteFile("Inuse.Flg", "");
  EXPECT_EQ(EndWithTimeLeft(600, false), 0);
  EXPECT_TRUE(FileExists("Inuse.Flg"));
  EXPECT_EQ(platform::SplitTextLines(ReadFile("Info.1"), 14)[4], "10");
}

ssize_t DiskFull(int, const void*, size_t) {
  errno = ENOSPC;
  return -1;
}

ssize_t FirstBytesThenFull(int fd, const void* data, size_t size) {
  static bool once = false;
  if (once) return DiskFull(fd, data, size);
  once = true;
  return write(fd, data, size < 5 ? size : 5);
}

TEST_F(DropFileTest, FullDiskLeavesTheOldFileWhole) {
  const std::string old = Lines(14, "old");
  for (platform::WriteFunction fn : {DiskFull, FirstBytesThenFull}) {
    WriteFile("Info.1", old);
    EXPECT_EQ(platform::ReplaceFileAtomically("Info.1", Lines(14, "new"), fn), 101);
    EXPECT_EQ(ReadFile("Info.1"), old);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_), {}), 1) << "temp file left";
  }
}

TEST_F(DropFileTest, FullDiskAtTheEndKeepsTheOldFileAndReleasesTheLock) {
  const std::string old = Lines(14, "old");
  WriteFile("Info.1", old);
  WriteFile("Inuse.Flg", "");
  EXPECT_EQ(EndWithTimeLeft(600, true, true, 20), 101);
  EXPECT_EQ(ReadFile("Info.1"), old);
  EXPECT_FALSE(FileExists("Inuse.Flg"));
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_), {}), 1) << "temp file left";
}

TEST_F(DropFileTest, UnreadableDropFileAtTheEndStillReleasesTheLock) {
  ASSERT_EQ(mkdir("Info.1", 0755), 0);
  WriteFile("Inuse.Flg", "");
  EXPECT_EQ(EndWithTimeLeft(600, true), 5);
  EXPECT_FALSE(FileExists("Inuse.Flg"));
}

TEST_F(DropFileTest, ReplacingIntoAMissingDirectoryFailsAndOtherwiseReplaces) {
  EXPECT_EQ(platform::ReplaceFileAtomically("nowhere/Info.1", "x\r\n"), 3);
  WriteFile("Info.1", "old\r\n");
  EXPECT_EQ(platform::ReplaceFileAtomically("Info.1", "new\r\n"), 0);
  EXPECT_EQ(ReadFile("Info.1"), "new\r\n");
}

}  // namespace
}  // namespace module_test
