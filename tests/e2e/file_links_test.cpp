// Symbolic links in the game directory: a mail file or the lock that is a link
// is refused (error 5) and its target untouched, a dangling link creates
// nothing, and a drop file linked in by the host is read and its target
// rewritten, the link left as it was.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "e2e/harness.h"
#include "e2e/module_game.h"

namespace e2e {
namespace {

const char kTargetText[] = "not a game file\n";

bool IsLink(const std::string& path) {
  struct stat st {};
  return lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

struct LinkedGame {
  LinkedGame() {
    WriteSampleGame(dir);
    EXPECT_EQ(mkdir(outside.File("elsewhere").c_str(), 0755), 0);
  }
  // A link at `name` in the game directory to `target` outside it; the target
  // is made with kTargetText unless the link is to dangle.
  void Link(const std::string& name, bool dangling) {
    if (!dangling) WriteFile(Target(), kTargetText);
    EXPECT_EQ(symlink(Target().c_str(), dir.File(name).c_str()), 0);
  }
  std::string Target() const { return outside.File("elsewhere/target"); }
  TempDir dir;
  TempDir outside;
};

TEST(FileLinks, AMailFileThatIsALinkIsRefused) {
  for (bool dangling : {false, true}) {
    SCOPED_TRACE(dangling ? "dangling" : "to a file");
    LinkedGame game;
    game.Link("Mail5.Dat", dangling);
    const std::string players = ReadFile(game.dir.File("Player.Dat"));
    GameSession session(game.dir);
    ASSERT_TRUE(session.See(kForest));
    ASSERT_TRUE(session.TypeAndSee("e", kHut));
    ASSERT_TRUE(session.TypeAndSee("h", kMenu));
    ASSERT_TRUE(session.TypeAndSee("d", " Who do you want to disfigure ? "));
    ASSERT_TRUE(session.TypeAndSee("archer\r", " You mean Dark Archer ? (Y/N)"));
    session.Type("y");
    EXPECT_EQ(session.End(), 5);
    EXPECT_TRUE(session.Screen().Contains("Mail5.Dat is a symbolic link: refused"))
        << session.Screen().Text();
    EXPECT_TRUE(IsLink(game.dir.File("Mail5.Dat")));
    // Refused before the purchase wrote anything: the victim keeps his charm
    // and the player his gold.
    EXPECT_EQ(ReadFile(game.dir.File("Player.Dat")), players);
    if (dangling)
      EXPECT_FALSE(FileExists(game.Target()));
    else
      EXPECT_EQ(ReadFile(game.Target()), kTargetText);
    // The lock goes on every end, this one too.
    EXPECT_FALSE(FileExists(game.dir.File("Inuse.Flg")));
  }
}

TEST(FileLinks, ALockThatIsALinkIsRefused) {
  for (bool dangling : {false, true}) {
    SCOPED_TRACE(dangling ? "dangling" : "to a file");
    LinkedGame game;
    game.Link("Inuse.Flg", dangling);
    GameSession session(game.dir);
    EXPECT_EQ(session.End(), 5);
    EXPECT_TRUE(session.Screen().Contains("Inuse.Flg is a symbolic link: refused"))
        << session.Screen().Text();
    EXPECT_TRUE(IsLink(game.dir.File("Inuse.Flg")));
    if (dangling)
      EXPECT_FALSE(FileExists(game.Target()));
    else
      EXPECT_EQ(ReadFile(game.Target()), kTargetText);
  }
}

TEST(FileLinks, ADropFileLinkedInIsReadAndItsTargetRewritten) {
  LinkedGame game;
  std::remove(game.dir.File("Info.1").c_str());
  WriteFile(game.Target(), DropFile(0, 30, "Dragon"));
  ASSERT_EQ(symlink(game.Target().c_str(), game.dir.File("Info.1").c_str()), 0);
  GameSession session(game.dir);
  ASSERT_TRUE(session.See(kForest));
  session.Type("l");
  EXPECT_EQ(session.End(), 0);
  EXPECT_TRUE(IsLink(game.dir.File("Info.1")));
  std::string drop = ReadFile(game.Target());
  EXPECT_TRUE(drop == DropFile(0, 29, "Dragon") || drop == DropFile(0, 30, "Dragon")) << drop;
  // Replaced where it lives, no temporary file left there or in the game.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(game.outside.File("elsewhere")), {}),
            1);
  for (const auto& entry : std::filesystem::directory_iterator(game.dir.Path()))
    EXPECT_EQ(entry.path().filename().string().rfind('.', 0), std::string::npos) << entry.path();
}

TEST(FileLinks, ADropFileLinkedToWhatIsNoRegularFileIsRefused) {
  for (bool dangling : {false, true}) {
    SCOPED_TRACE(dangling ? "dangling" : "to a directory");
    LinkedGame game;
    std::remove(game.dir.File("Info.1").c_str());
    if (!dangling) {
      ASSERT_EQ(mkdir(game.Target().c_str(), 0755), 0);
    }
    ASSERT_EQ(symlink(game.Target().c_str(), game.dir.File("Info.1").c_str()), 0);
    GameSession session(game.dir);
    EXPECT_EQ(session.End(), dangling ? 1 : 5);
    EXPECT_TRUE(session.Screen().Contains(
        dangling ? "Info.1 not found !"
                 : "Runtime error: I/O error 5 (File access denied) on Info.1: Is a directory"))
        << session.Screen().Text();
    EXPECT_EQ(FileExists(game.Target()), !dangling);
    EXPECT_FALSE(FileExists(game.dir.File("Inuse.Flg")));
  }
}

}  // namespace
}  // namespace e2e
