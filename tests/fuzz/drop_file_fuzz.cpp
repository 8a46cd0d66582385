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
#include "platform/process/file_replace.h"
#include "platform/process/text_lines.h"
#include "support/temp_dir.h"

using namespace module;

namespace {

// One scratch directory for the whole run, gone when the run ends; each input
// replaces the file.
std::string scratch;

void RemoveScratchDirectory() {
  platform_test::RemoveTree(scratch);
}

void EnterScratchDirectory() {
  if (!scratch.empty()) return;
  scratch = platform_test::MakeTempDirectory("drop-file-fuzz");
  if (chdir(scratch.c_str()) != 0) abort();
  atexit(RemoveScratchDirectory);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  EnterScratchDirectory();
  std::string text(reinterpret_cast<const char*>(data), size);
  int fd = open("Info.1", O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0 || write(fd, text.data(), text.size()) != static_cast<ssize_t>(text.size())) abort();
  close(fd);
  ResetModuleForTests();
  TheModule().NodeNumber = "1";
  ReadDropFile();
  std::vector<std::string> lines = platform::SplitTextLines(text, kDropFileLines);
  for (const std::string& line : lines) MinutesFromTimeText(line);
  if (platform::ReplaceFileAtomically("Info.1", platform::JoinTextLines(lines)) != 0) abort();
  ResetModuleForTests();
  return 0;
}
