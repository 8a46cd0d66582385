// Byte streams that once hung or crashed the key decoder, typed on the
// operator's terminal: both programs still take keys and signals, and end in order.
#include <gtest/gtest.h>
#include <signal.h>

#include <string>

#include "e2e/harness.h"
#include "e2e/module_game.h"

namespace e2e {
namespace {

struct Stream {
  const char* name;
  std::string bytes;
};

void PrintTo(const Stream& s, std::ostream* os) {
  *os << s.name;
}

const Stream kStreams[] = {
    {"LongCsi", "\x1b[" + std::string(255, '1')},
    {"LongOsc", "\x1b]" + std::string(255, 'a') + "\x07"},
    {"CommaRight", "\x1b[,C"},
    {"CommaUp", "\x1b[,A"},
    {"TwoCommasRight", "\x1b[,,C"},
};

class HostileKeys : public ::testing::TestWithParam<Stream> {};

TEST_P(HostileKeys, VandrelTakesTheNextKeyAndEndsInOrder) {
  TempDir dir;
  WriteSampleGame(dir);
  GameSession session(dir);
  ASSERT_TRUE(session.See(kForest));
  session.Vandrel().SendOperator(GetParam().bytes);
  session.Vandrel().Pump(200);  // past the wait for the rest of a sequence
  ASSERT_TRUE(session.TypeAndSee("e", kHut));
  session.Vandrel().Signal(SIGTERM);
  EXPECT_EQ(session.End(), 143);
  EXPECT_FALSE(FileExists(dir.File("Inuse.Flg"))) << "lock left behind";
}

TEST_P(HostileKeys, BbsadEndsInOrderWithTheCursorBack) {
  Program program({.path = BBSAD_BIN, .env = {{"NO_COLOR", ""}, {"TERM", "xterm-256color"}}});
  ASSERT_TRUE(program.WaitForText(program.Operator(), "Tavisham", 20000));
  program.SendOperator(GetParam().bytes);
  program.Pump(200);
  program.Signal(SIGTERM);
  EXPECT_EQ(program.WaitExit(10000), 143);
  EXPECT_TRUE(program.Operator().CursorVisible());
}

INSTANTIATE_TEST_SUITE_P(Streams, HostileKeys, ::testing::ValuesIn(kStreams),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace e2e
