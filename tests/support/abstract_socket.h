#pragma once
// Reaching a node's abstract socket from a test: the directory's real path that
// names it, and the name its node listens under (random at each start).
#include <string>
#include <vector>

#include "platform/terminal/watch_protocol.h"

namespace platform_test {

// The real path of a directory; the path as given when it cannot be resolved.
std::string RealPath(const std::string& path);

// The name a node of that directory listens under, as vandrel-watch finds it;
// empty when none listens. Inline: only programs that link the terminal room use it.
inline std::string NodeSocketName(const std::string& directory, const std::string& node) {
  std::vector<platform::WatchListener> found;
  platform::FindWatchListeners(platform::WatchSocketPrefix(RealPath(directory)), found);
  for (const platform::WatchListener& listener : found)
    if (listener.node == node) return listener.name;
  return "";
}

}  // namespace platform_test
