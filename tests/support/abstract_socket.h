#pragma once
// Reaching a node's abstract socket from a test: the directory's real path that
// names it (WatchSocketAddress makes the address from the name).
#include <string>

namespace platform_test {

// The real path of a directory; the path as given when it cannot be resolved.
std::string RealPath(const std::string& path);

}  // namespace platform_test
