#pragma once
// The node as vandrel-watch lists it, and the publishing of its local screen.
#include <string>

namespace door {

// Opens this node's watch socket (for the game in the current directory) and
// publishes the local screen on it from then on.
// Empty when published; else why nobody can watch it.
std::string StartPublishingNodeScreen(const std::string& node);
// The caller's handle, minutes left, idle time and the line's state, as of now.
std::string WatchSummary();

}  // namespace door
