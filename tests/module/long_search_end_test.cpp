// A name search through a large Player.Dat looks at the signals as it goes: a
// signal or a hang-up ends the call in order long before the search would end.
#include <gtest/gtest.h>
#include <signal.h>

#include <string>
#include <vector>

#include "module/module_state.h"
#include "module/player_file.h"
#include "module/target_search.h"
#include "module_fixture.h"
#include "platform/process/process_exit.h"

using namespace module;

namespace module_test {
namespace {

constexpr int kSearchDone = 77;

struct SearchEnd {
  const char* name;
  int signal;
  int code;
};

void PrintTo(const SearchEnd& s, std::ostream* os) {
  *os << s.name;
}

class LongSearchEnd : public GameDirTest, public ::testing::WithParamInterface<SearchEnd> {
 protected:
  void SetUp() override {
    GameDirTest::SetUp();
    // More records than the search reads between two looks; no name matches.
    std::vector<PlayerRecord> records;
    for (int i = 0; i < 6000; ++i) records.push_back(MakeRecord({"Player" + std::to_string(i)}, i));
    WriteFile("Player.Dat", FileBytes(records));
  }
};

void SearchAfterTheSignal(int signal) {
  platform::InstallSignalHandlers();
  OpenLocalDoor();
  OpenPlayerFile();
  raise(signal);
  std::string name = "nobody of that name";
  FindTarget(name);
  platform::EndProcess(kSearchDone);
}

TEST_P(LongSearchEnd, EndsBeforeTheSearchIsThrough) {
  const SearchEnd& c = GetParam();
  EXPECT_EXIT(SearchAfterTheSignal(c.signal), ::testing::ExitedWithCode(c.code), "");
}

INSTANTIATE_TEST_SUITE_P(Signals, LongSearchEnd,
                         ::testing::Values(SearchEnd{"Term", SIGTERM, 128 + SIGTERM},
                                           SearchEnd{"Hangup", SIGHUP, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace module_test
