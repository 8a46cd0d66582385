#pragma once
// Reaching a node's abstract socket from a test: the directory's real path that
// names it, and the address a connect or bind takes.
#include <sys/socket.h>
#include <sys/un.h>

#include <string>

namespace platform_test {

// The real path of a directory; the path as given when it cannot be resolved.
std::string RealPath(const std::string& path);

// Fills `address` with the abstract name (a NUL, then the name) and returns its length.
socklen_t AbstractAddress(const std::string& name, sockaddr_un& address);

}  // namespace platform_test
