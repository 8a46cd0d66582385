#include "e2e/harness.h"

#include <glob.h>

#include <fstream>

namespace e2e {

std::vector<std::pair<std::string, std::string>> FasterClock(int factor) {
  glob_t found{};
  std::string library;
  if (glob("/usr/lib/*/faketime/libfaketime.so.1", 0, nullptr, &found) == 0 && found.gl_pathc > 0)
    library = found.gl_pathv[0];
  globfree(&found);
  if (library.empty()) return {};
  // A sanitizer runtime wants to come first; the preloaded clock is harmless to it.
  return {{"LD_PRELOAD", library},
          {"FAKETIME", "+0 x" + std::to_string(factor)},
          {"ASAN_OPTIONS", "verify_asan_link_order=0"}};
}

long ProcStatusNumber(pid_t pid, const std::string& field) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind(field, 0) == 0) return std::stol(line.substr(field.size()));
  return -1;
}

}  // namespace e2e
