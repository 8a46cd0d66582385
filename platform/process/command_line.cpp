#include "platform/process/command_line.h"

#include <cstdio>
#include <cstring>

namespace platform {

bool AnswerHelp(int argc, char** argv, const char* usage, int& exitCode) {
  if (argc < 2 || (std::strcmp(argv[1], "--help") != 0 && std::strcmp(argv[1], "-h") != 0))
    return false;
  std::fputs(usage, stdout);
  exitCode = std::fflush(stdout) == 0 ? 0 : 1;
  return true;
}

}  // namespace platform
