// Any drop file: read at the start, written back at the end with its other
// lines as they were.
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "module/drop_file.h"
#include "module/module_state.h"

namespace {

// One scratch directory for the whole run; each input replaces the file.
const std::string& ScratchDirectory() {
  static std::string dir = [] {
    char pattern[] = "/tmp/drop-file-fuzz-XXXXXX";
    if (!mkdtemp(pattern)) abort();
    if (chdir(pattern) != 0) abort();
    return std::string(pattern);
  }();
  return dir;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ScratchDirectory();
  std::string text(reinterpret_cast<const char*>(data), size);
  int fd = open("Info.1", O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0 || write(fd, text.data(), text.size()) != static_cast<ssize_t>(text.size())) abort();
  close(fd);
  ResetModuleForTests();
  Module().NodeNumber = "1";
  ReadDropFile();
  std::vector<std::string> lines = SplitTextLines(text, kDropFileLines);
  for (const std::string& line : lines) MinutesFromTimeText(line);
  if (ReplaceFileAtomically("Info.1", JoinTextLines(lines)) != 0) abort();
  ResetModuleForTests();
  return 0;
}
