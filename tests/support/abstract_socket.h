#pragma once
// Reaching a node's abstract socket from a test: the directory's real path that
// names it, and the name its node listens under (random at each start).
#include <string>

namespace platform_test {

// The real path of a directory; the path as given when it cannot be resolved.
std::string RealPath(const std::string& path);

// The name a node of that directory listens under, as vandrel-watch finds it;
// empty when none listens.
std::string NodeSocketName(const std::string& directory, const std::string& node);

}  // namespace platform_test
