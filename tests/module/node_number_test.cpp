// The node number: 1 to 999 in plain decimal, anything else refused with code 1.
#include "module/node_number.h"

#include <gtest/gtest.h>

#include "module/module_state.h"
#include "platform/process/process_exit.h"

using namespace module;

namespace module_test {
namespace {

void Read(std::vector<std::string> args) {
  std::vector<char*> argv = {const_cast<char*>("vandrel")};
  for (std::string& a : args) argv.push_back(a.data());
  ReadNodeNumber(static_cast<int>(argv.size()), argv.data());
}

TEST(ReadNodeNumber, TakesUpToThreeDigits) {
  const std::pair<std::vector<std::string>, const char*> cases[] = {
      {{"1"}, "1"},       {{"7", "extra"}, "7"}, {{"10"}, "10"},   {{"20"}, "20"},
      {{"100"}, "100"},   {{"909"}, "909"},      {{"999"}, "999"}, {{"1234"}, "123"},
      {{"98765"}, "987"}, {{"1000"}, "100"},     {{"1200"}, "120"}};
  for (const auto& [args, node] : cases) {
    ResetModuleForTests();
    Read(args);
    EXPECT_EQ(TheModule().NodeNumber, node) << args[0];
  }
}

// Inside a death test: the reason the end noted reaches standard error.
void ReadAndSayWhy(std::vector<std::string> args) {
  platform::RegisterExitProcedure([] { fputs(platform::EndReason().c_str(), stderr); });
  Read(std::move(args));
}

TEST(ReadNodeNumber, RefusesWithCodeOne) {
  for (std::vector<std::string> args : std::vector<std::vector<std::string>>{{"1a"},
                                                                             {"-1"},
                                                                             {"+1"},
                                                                             {" 1"},
                                                                             {"0"},
                                                                             {"00"},
                                                                             {"01"},
                                                                             {"010"},
                                                                             {"0123"},
                                                                             {"12 "},
                                                                             {"1000x"},
                                                                             {"\xb9"}})
    EXPECT_EXIT(ReadAndSayWhy(args), ::testing::ExitedWithCode(1), "node number properly!")
        << args[0];
  for (std::vector<std::string> args : std::vector<std::vector<std::string>>{{}, {""}})
    EXPECT_EXIT(ReadAndSayWhy(args), ::testing::ExitedWithCode(1), "node number!");
}

}  // namespace
}  // namespace module_test
