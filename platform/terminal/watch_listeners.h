#pragma once
// Finding the nodes of a game directory: the listening sockets bound under its
// prefix, as the kernel lists them, and the user each belongs to.
#include <string>
#include <vector>

namespace platform {

struct WatchListener {
  std::string node;
  std::string name;
  long owner = -1;  // the socket's user; -1 when the kernel does not say
};

// The listening sockets bound under `prefix`, by node number. False when the
// kernel's list cannot be read.
bool FindWatchListeners(const std::string& prefix, std::vector<WatchListener>& found);

}  // namespace platform
