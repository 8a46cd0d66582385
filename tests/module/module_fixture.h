#pragma once
// In-process fixtures for the module: a scratch game directory as the current
// directory, scripted keys, and the door opened as a local call.
#include <fcntl.h>
#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "fakes/fake_keyboard.h"
#include "module/player_file.h"
#include "platform/terminal/keyboard.h"
#include "support/game_player.h"
#include "support/temp_dir.h"

namespace module_test {

// Every row of the local screen, joined by '\n'.
std::string ScreenText();

// Keys as typed, strict about running out, with the local screen as it was when
// each key was taken.
class ScriptedKeyboard : public fakes::FakeKeyboard {
 public:
  explicit ScriptedKeyboard(const std::string& keys) : FakeKeyboard(keys) {
    BeforeEachKey([this] { screens_.push_back(ScreenText()); });
  }
  size_t Left() const { return Pending(); }
  const std::vector<std::string>& Screens() const { return screens_; }

 private:
  std::vector<std::string> screens_;
};

// A fresh directory under /tmp becomes the current directory, and is removed after.
void EnterTempDir(std::string& dir, std::string& oldCwd);
void LeaveTempDir(const std::string& dir, const std::string& oldCwd);

// The platform, the door and the module as at process start.
void ResetForModuleTest();

// A fresh directory under /tmp as the current directory for one test, the platform,
// the door and the module as at process start.
class GameDirTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  std::string Path(const std::string& name) const { return dir_ + "/" + name; }

  std::string dir_;
  std::string old_cwd_;
};

using platform_test::GamePlayer;

// A record whose bytes outside the named fields hold a pattern that depends on
// the record number, so a lost or moved byte shows.
module::PlayerRecord MakeRecord(const GamePlayer& player, int index);
std::string FileBytes(const std::vector<module::PlayerRecord>& records);
std::vector<module::PlayerRecord> ParseRecords(const std::string& bytes);
// The advisory lock of the given type on one record's bytes of Player.Dat.
struct flock RecordLock(int32_t index, short type);

using platform_test::FileExists;
using platform_test::ReadFile;
using platform_test::WriteFile;

// Opens the door as a local call, so output lands in the local screen's cells only.
void OpenLocalDoor();

}  // namespace module_test
