#include "support/pty_child.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <utility>

namespace platform_test {
namespace {

constexpr const char* kBodyVariable = "PTY_CHILD_BODY";

PtyProgramOptions ProgramOptionsFor(PtyChildOptions child) {
  std::vector<std::pair<std::string, std::string>> env = {
      {kBodyVariable, child.body}, {"TERM", "xterm"}, {"NO_COLOR", ""}};
  env.insert(env.end(), child.env.begin(), child.env.end());
  PtyProgramOptions options;
  options.path = "/proc/self/exe";
  options.name = "pty_child";
  options.env = std::move(env);
  options.controlling = child.controlling;
  options.hold_slave = true;
  options.rows = child.rows;
  options.cols = child.columns;
  options.answer_palette = child.answer_palette;
  options.typed_during_probe = std::move(child.typed_during_probe);
  options.read_chunk = child.read_chunk;
  options.stderr_to_pipe = child.stderr_to_pipe;
  return options;
}

}  // namespace

ChildBody BodyOfThisChild(const std::map<std::string, ChildBody>& bodies) {
  const char* name = getenv(kBodyVariable);
  if (!name) return nullptr;
  auto it = bodies.find(name);
  if (it == bodies.end()) _exit(99);
  return it->second;
}

PtyChild::PtyChild(PtyChildOptions options) : PtyProgram(ProgramOptionsFor(std::move(options))) {}

void PtyChild::Send(const std::string& bytes) {
  ASSERT_TRUE(SendOperator(bytes));
}

}  // namespace platform_test
