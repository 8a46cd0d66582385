#pragma once
// The local screen, published for watchers (vandrel-watch) on an abstract Unix
// socket named after the game directory, the node and a random tag: nothing on
// disk to clean up, whatever ends the process, and no name another user could
// take first. Only the same user or root is served. The
// sockets are looked at only in the waits the program already makes, so a node
// nobody watches pays nothing; a watcher that stops reading gets the latest
// screen when it reads again, never a backlog, and never holds the node up.
#include <poll.h>

#include <functional>
#include <string>

namespace platform {

inline constexpr int kMostWatchers = 8;
// Connections taken in one wait, refused ones included.
inline constexpr int kAcceptsPerWait = 4;
// Room a wait needs for the watch sockets: the listener and every watcher.
inline constexpr int kWatchPollFds = kMostWatchers + 1;

// Opens the node's socket under a name of its own. Empty when published; else why
// not, in words for the operator (the node goes on, unwatched).
std::string StartPublishing(const std::string& directory, const std::string& node);
// The one line a listing shows for this node.
void SetWatchSummary(std::function<std::string()> summary);
// True while somebody is watching the screen.
bool ScreenWatched();
// True when somebody can see the local screen: on the operator's terminal, or as a
// watcher. Nobody sees a headless screen nobody watches, so it need not tick.
bool ScreenSeen();
// Tests that read the screen at every wait count as somebody who sees it.
void TreatScreenAsSeen(bool seen);
// Adds the watch sockets to a wait's descriptors; returns how many were added.
int AddWatchPollFds(pollfd* fds, int room);
// How long a wait may sleep before the watch sockets want it back: while the
// listener rests after a flood of connections, what is left of the rest (0 once
// it is over); -1 when they need no timer.
int WatchWaitMs();
// After a wait: takes new watchers, their keys and goodbyes, sends screens on.
void ServeWatchers(const pollfd* fds, int count);
// Sends the screen to watchers when it changed (before every wait).
void PublishFrames();
// Says goodbye with the exit code and closes every socket (the process's end).
void StopPublishing(int exitCode);

}  // namespace platform
