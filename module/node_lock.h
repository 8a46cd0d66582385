#pragma once
// Inuse.Flg, the one lock for all nodes.
#include <string>

namespace module {

// Takes the lock (a stale one of ours taken over, and said so), or shows the
// busy screen and ends with code 0. A link in its place is a fatal error 5.
void TakeNodeLock();
// Removes the lock when this process took it; a failure is a fatal I/O error.
void ReleaseNodeLock();

// What a node inside writes into the lock: a first line that tells our locks
// from others', then the owner (program, process id, host) and the node.
inline constexpr const char* kLockOwnerHeading = "vandrel node lock";
std::string LockOwnerText(long pid, const std::string& host, const std::string& node);
bool IsLockOwnerText(const std::string& text);
// "vandrel pid 123 on bbs, node 2" from a lock's text, "?" for what it lacks.
std::string LockOwnerSummary(const std::string& text);
// This host's name, with blanks and control bytes made '?'.
std::string LockHostName();

}  // namespace module
