#pragma once
// A host game directory for whole vandrel sessions: Player.Dat built from plain
// player descriptions (its layout written out here, apart from the module's own
// code), the drop file, and vandrel started in it.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "e2e/harness.h"
#include "support/game_player.h"

namespace e2e {

inline constexpr int kRecordSize = 236;

using platform_test::GamePlayer;

// One record; bytes outside the module's fields hold a pattern of the index.
std::string EncodeRecord(const GamePlayer& player, int index);
std::string EncodePlayers(const std::vector<GamePlayer>& players);

// Field readers on Player.Dat bytes.
int32_t Gold(const std::string& file, int index);
int32_t Bonus(const std::string& file, int index);
int16_t Charm(const std::string& file, int index);
uint8_t Sex(const std::string& file, int index);
std::string WeaponName(const std::string& file, int index);
std::string ArmourName(const std::string& file, int index);
int16_t WeaponNumber(const std::string& file, int index);
int16_t ArmourNumber(const std::string& file, int index);

// A 14-line drop file: record, minutes, handle, first and last name, port, speed.
std::string DropFile(int record, int minutes, const std::string& handle, int speed = 0);

// The mail message bytes the host game expects.
std::string Mail(const std::string& handle, const std::string& text);

// The usual game: the caller "Dragon" at record 0 with 9,000,000 gold and others,
// three of whose names contain "ar" (records 1, 3 and 5).
std::vector<GamePlayer> SampleGame();

// The usual game in dir, with Dragon's drop file for node 1: a local call, or a
// remote one at `speed`.
void WriteSampleGame(const TempDir& dir, int speed = 0);

struct SessionOptions {
  std::vector<std::string> args = {"1"};
  std::vector<std::pair<std::string, std::string>> env;
  // A remote call: the caller's line is this pty (VANDREL_COM1), keys come from it
  // and Screen() is the caller's terminal. The drop file must name a speed.
  bool remote = false;
  // A command that runs vandrel for the test (prlimit, setpriv): vandrel's path
  // and arguments follow it.
  std::vector<std::string> run_through;
};

class GameSession {
 public:
  // Starts vandrel in dir; without a caller it is a local call typed and watched on
  // the operator's terminal.
  explicit GameSession(const TempDir& dir, SessionOptions options = {});
  Program& Vandrel() { return *program_; }
  VtScreen& Screen() { return remote_ ? program_->Caller() : program_->Operator(); }
  VtScreen& OperatorScreen() { return program_->Operator(); }
  // Waits for the text on the operator's screen; fails the test when it never comes.
  bool See(const std::string& text, int timeoutMs = 8000);
  // Types keys on the operator's keyboard, one at a time.
  void Type(const std::string& keys);
  // Types keys and waits for the text that should follow.
  bool TypeAndSee(const std::string& keys, const std::string& text);
  int End(int timeoutMs = 10000) { return program_->WaitExit(timeoutMs); }

 private:
  std::unique_ptr<Program> program_;
  Pty line_;
  bool remote_ = false;
};

// Forest text on screen; the title is shown first, for 1250 ms.
inline constexpr const char* kForest = " Saboteur For Hire ";
inline constexpr const char* kHut = " How may I help you?";
inline constexpr const char* kMenu = " gold pieces";

}  // namespace e2e
