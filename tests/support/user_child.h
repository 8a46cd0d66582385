#pragma once
// Child processes that play another local user against a node: one that binds
// names first, one that connects in a loop. Each ends with its owner.
#include <sys/types.h>

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace platform_test {

// A forked child that runs `work` as uid/gid (when given and we are root), until
// the object goes. `work` writes a byte to its argument when it is ready.
class UserChild {
 public:
  UserChild(int uid, int gid, std::function<void(int readyFd)> work);
  ~UserChild();
  UserChild(const UserChild&) = delete;
  UserChild& operator=(const UserChild&) = delete;
  // False when the child did not say it was ready within the time.
  bool WaitReady(int timeoutMs);

 private:
  pid_t pid_ = -1;
  int ready_ = -1;
};

// Binds and listens on each name, never accepting: names taken before a node starts.
std::unique_ptr<UserChild> Squatter(int uid, int gid, const std::vector<std::string>& names);

// `processes` children connecting to an abstract name in a loop, dropping each
// connection at once. Connections() counts those made so far.
class ConnectionFlood {
 public:
  ConnectionFlood(const std::string& name, int processes, int uid, int gid);
  ~ConnectionFlood();
  ConnectionFlood(const ConnectionFlood&) = delete;
  ConnectionFlood& operator=(const ConnectionFlood&) = delete;
  bool WaitReady(int timeoutMs);
  long Connections() const { return counter_->load(); }

 private:
  std::atomic<long>* counter_ = nullptr;
  std::vector<std::unique_ptr<UserChild>> children_;
};

}  // namespace platform_test
