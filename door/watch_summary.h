#pragma once
// The node as vandrel-watch lists it, and the publishing of its local screen.
#include <string>

namespace door {

// Publishes the local screen of this node of the game in the current directory.
// Empty when published; else why nobody can watch it.
std::string PublishNodeScreen(const std::string& node);
// The caller's handle, minutes left, idle time and the line's state, as of now.
std::string WatchSummary();

}  // namespace door
