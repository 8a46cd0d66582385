#pragma once
// The demo game's door on a pty line, for the benchmarks that time keys the caller
// sends: node 1 on a remote call at 38400, started and showing the forest.
#include <cstdlib>
#include <memory>
#include <string>

#include "e2e/harness.h"

namespace bench {

// nullptr when the game cannot be laid out in `dir` or the forest never shows.
inline std::unique_ptr<e2e::Program> StartDemoDoor(const e2e::TempDir& dir) {
  std::string make = std::string(TOOLS_DIR) + "/make_demo_game " + dir.Path() + " >/dev/null";
  if (std::system(make.c_str()) != 0) return nullptr;
  e2e::WriteFile(dir.File("Info.1"),
                 "0\r\n\r\n\r\n\r\n30\r\nDragon\r\nSam\r\nSysop\r\n1\r\n38400\r\n");
  e2e::Pty line = e2e::OpenPty();
  auto door =
      std::make_unique<e2e::Program>(e2e::ProgramOptions{.path = VANDREL_BIN,
                                                         .args = {"1"},
                                                         .cwd = dir.Path(),
                                                         .env = {{"VANDREL_COM1", line.slaveName}},
                                                         .operatorTerminal = true});
  door->AttachCaller(line);
  if (!door->WaitForText(door->Caller(), "Saboteur For Hire", 10000)) return nullptr;
  return door;
}

}  // namespace bench
