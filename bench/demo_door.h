#pragma once
// The demo game's door on a caller's line, for the benchmarks that time keys the
// caller sends: node 1 on a remote call at 38400, started and showing the forest.
#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "e2e/harness.h"

namespace bench {

// Lays the game out in `dir`; false when it cannot.
inline bool MakeDemoGame(const e2e::TempDir& dir) {
  std::string make = std::string(TOOLS_DIR) + "/make_demo_game " + dir.Path() + " >/dev/null";
  if (std::system(make.c_str()) != 0) return false;
  e2e::WriteFile(dir.File("Info.1"),
                 "0\r\n\r\n\r\n\r\n30\r\nDragon\r\nSam\r\nSysop\r\n1\r\n38400\r\n");
  return true;
}

inline std::unique_ptr<e2e::Program> ShowsTheForest(std::unique_ptr<e2e::Program> door) {
  if (!door->WaitForText(door->Caller(), "Saboteur For Hire", 10000)) return nullptr;
  return door;
}

// On a pty line; nullptr when the game cannot be laid out or the forest never shows.
inline std::unique_ptr<e2e::Program> StartDemoDoor(const e2e::TempDir& dir) {
  if (!MakeDemoGame(dir)) return nullptr;
  e2e::Pty line = e2e::OpenPty();
  auto door =
      std::make_unique<e2e::Program>(e2e::ProgramOptions{.path = VANDREL_BIN,
                                                         .args = {"1"},
                                                         .cwd = dir.Path(),
                                                         .env = {{"VANDREL_COM1", line.slave_name}},
                                                         .operator_terminal = true});
  door->AttachCaller(line);
  return ShowsTheForest(std::move(door));
}

// On one end of connected sockets (`sv`, both taken over) handed over as a
// descriptor, named `prefix` and its number ("telnet:fd:" speaks telnet on it).
inline std::unique_ptr<e2e::Program> StartDemoDoorOnSocket(const e2e::TempDir& dir,
                                                           const std::string& prefix,
                                                           const int sv[2]) {
  if (!MakeDemoGame(dir)) {
    close(sv[0]);
    close(sv[1]);
    return nullptr;
  }
  auto door = std::make_unique<e2e::Program>(
      e2e::ProgramOptions{.path = VANDREL_BIN,
                          .args = {"1"},
                          .cwd = dir.Path(),
                          .env = {{"VANDREL_COM1", prefix + std::to_string(sv[1])}},
                          .operator_terminal = true,
                          .keep_fds = {sv[1]}});
  close(sv[1]);
  door->AttachCallerFd(sv[0]);
  return ShowsTheForest(std::move(door));
}

}  // namespace bench
