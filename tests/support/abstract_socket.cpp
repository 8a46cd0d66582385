#include "support/abstract_socket.h"

#include <stdlib.h>

#include <vector>

#include "platform/terminal/watch_listeners.h"
#include "platform/terminal/watch_protocol.h"

namespace platform_test {

std::string RealPath(const std::string& path) {
  char* real = realpath(path.c_str(), nullptr);
  std::string result = real ? real : path;
  free(real);
  return result;
}

std::string NodeSocketName(const std::string& directory, const std::string& node) {
  std::vector<platform::WatchListener> found;
  platform::FindWatchListeners(platform::WatchSocketPrefix(RealPath(directory)), found);
  for (const platform::WatchListener& listener : found)
    if (listener.node == node) return listener.name;
  return "";
}

}  // namespace platform_test
