// The node number: 1 to 3 of the digits 1-9, anything else refused with code 1.
#include "module/node_number.h"

#include <gtest/gtest.h>

#include "module/module_state.h"

namespace module_test {
namespace {

void Read(std::vector<std::string> args) {
  std::vector<char*> argv = {const_cast<char*>("vandrel")};
  for (std::string& a : args) argv.push_back(a.data());
  ReadNodeNumber(static_cast<int>(argv.size()), argv.data());
}

TEST(ReadNodeNumber, TakesUpToThreeDigits) {
  const std::pair<std::vector<std::string>, const char*> cases[] = {
      {{"1"}, "1"}, {{"7", "extra"}, "7"}, {{"999"}, "999"}, {{"1234"}, "123"}, {{"98765"}, "987"}};
  for (const auto& [args, node] : cases) {
    ResetModuleForTests();
    Read(args);
    EXPECT_EQ(Module().NodeNumber, node) << args[0];
  }
}

TEST(ReadNodeNumber, RefusesWithCodeOne) {
  for (std::vector<std::string> args : std::vector<std::vector<std::string>>{
           {}, {""}, {"10"}, {"1a"}, {"-1"}, {" 1"}, {"0"}, {"12 "}, {"\xb9"}})
    EXPECT_EXIT(Read(args), ::testing::ExitedWithCode(1), "") << (args.empty() ? "none" : args[0]);
}

}  // namespace
}  // namespace module_test
