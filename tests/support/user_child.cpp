#include "support/user_child.h"

#include <grp.h>
#include <poll.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstddef>
#include <stdexcept>

#include "platform/terminal/watch_protocol.h"

namespace platform_test {
UserChild::UserChild(int uid, int gid, std::function<void(int readyFd)> work) {
  int fds[2];
  if (pipe(fds) != 0) return;
  pid_ = fork();
  if (pid_ == 0) {
    close(fds[0]);
    if (uid >= 0 && geteuid() == 0) {
      gid_t group = static_cast<gid_t>(gid);
      if (setgroups(1, &group) != 0 || setgid(group) != 0 || setuid(static_cast<uid_t>(uid)) != 0)
        _exit(125);
    }
    work(fds[1]);
    _exit(0);
  }
  close(fds[1]);
  ready_ = fds[0];
}

UserChild::~UserChild() {
  if (pid_ > 0) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  if (ready_ >= 0) close(ready_);
}

bool UserChild::WaitReady(int timeoutMs) {
  pollfd p{ready_, POLLIN, 0};
  char byte;
  return ready_ >= 0 && poll(&p, 1, timeoutMs) == 1 && read(ready_, &byte, 1) == 1;
}

std::unique_ptr<UserChild> Squatter(int uid, int gid, const std::vector<std::string>& names) {
  return std::make_unique<UserChild>(uid, gid, [names](int ready) {
    for (const std::string& name : names) {
      int fd = socket(AF_UNIX, SOCK_STREAM, 0);
      sockaddr_un address;
      socklen_t length = platform::WatchSocketAddress(name, address);
      if (bind(fd, reinterpret_cast<sockaddr*>(&address), length) != 0 || listen(fd, 1) != 0)
        _exit(1);
    }
    if (write(ready, "r", 1) != 1) _exit(1);
    for (;;) pause();
  });
}

ConnectionFlood::ConnectionFlood(const std::string& name, int processes, int uid, int gid) {
  void* shared = mmap(nullptr, sizeof(std::atomic<long>), PROT_READ | PROT_WRITE,
                      MAP_SHARED | MAP_ANONYMOUS, -1, 0);
  if (shared == MAP_FAILED) throw std::runtime_error("mmap of the flood's counter failed");
  counter_ = new (shared) std::atomic<long>(0);
  for (int i = 0; i < processes; ++i) {
    std::atomic<long>* counter = counter_;
    children_.push_back(std::make_unique<UserChild>(uid, gid, [name, counter](int ready) {
      if (write(ready, "r", 1) != 1) _exit(1);
      sockaddr_un address;
      socklen_t length = platform::WatchSocketAddress(name, address);
      // A blocking connect: a full backlog puts the flood to sleep, not on the CPU.
      for (;;) {
        int fd = socket(AF_UNIX, SOCK_STREAM, 0);
        if (connect(fd, reinterpret_cast<sockaddr*>(&address), length) == 0) {
          ++*counter;
        } else {
          usleep(1000);  // nobody listens (yet, or any more)
        }
        close(fd);
      }
    }));
  }
}

ConnectionFlood::~ConnectionFlood() {
  children_.clear();
  munmap(counter_, sizeof(std::atomic<long>));
}

bool ConnectionFlood::WaitReady(int timeoutMs) {
  for (auto& child : children_)
    if (!child->WaitReady(timeoutMs)) return false;
  return true;
}

}  // namespace platform_test
