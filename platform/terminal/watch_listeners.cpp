// Names come from /proc/net/unix; owners from the kernel's socket diagnostics
// (netlink), matched by inode. Both are read without connecting to anybody, so
// a listener that never accepts costs nothing.
#include "platform/terminal/watch_listeners.h"

#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <linux/sock_diag.h>
#include <linux/unix_diag.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>

#include "platform/terminal/watch_protocol.h"

namespace platform {
namespace {

// __SO_ACCEPTCON in the flags column of /proc/net/unix.
constexpr unsigned long kListening = 0x10000;
// TCP_LISTEN, the state the diagnostics give a listening Unix socket.
constexpr uint32_t kListenState = 10;

// The users of the listening Unix sockets, by inode; empty when the kernel does
// not answer (an old kernel, or no unix_diag).
std::map<unsigned long, long> ListenerOwners() {
  std::map<unsigned long, long> owners;
  int fd = socket(AF_NETLINK, SOCK_DGRAM | SOCK_CLOEXEC, NETLINK_SOCK_DIAG);
  if (fd < 0) return owners;
  timeval bound{1, 0};
  setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &bound, sizeof bound);
  struct {
    nlmsghdr header;
    unix_diag_req request;
  } ask{};
  ask.header.nlmsg_len = sizeof ask;
  ask.header.nlmsg_type = SOCK_DIAG_BY_FAMILY;
  ask.header.nlmsg_flags = NLM_F_REQUEST | NLM_F_DUMP;
  ask.request.sdiag_family = AF_UNIX;
  ask.request.udiag_states = 1u << kListenState;
  ask.request.udiag_show = UDIAG_SHOW_UID;
  if (send(fd, &ask, sizeof ask, 0) != static_cast<ssize_t>(sizeof ask)) {
    close(fd);
    return owners;
  }
  alignas(nlmsghdr) char buffer[16384];
  for (bool done = false; !done;) {
    ssize_t n = recv(fd, buffer, sizeof buffer, 0);
    if (n <= 0) break;
    auto left = static_cast<unsigned int>(n);
    for (auto* h = reinterpret_cast<nlmsghdr*>(buffer); NLMSG_OK(h, left);
         h = NLMSG_NEXT(h, left)) {
      if (h->nlmsg_type == NLMSG_DONE || h->nlmsg_type == NLMSG_ERROR) {
        done = true;
        break;
      }
      if (h->nlmsg_len < NLMSG_LENGTH(sizeof(unix_diag_msg))) continue;
      auto* message = static_cast<unix_diag_msg*>(NLMSG_DATA(h));
      int room = static_cast<int>(h->nlmsg_len - NLMSG_LENGTH(sizeof *message));
      for (auto* a = reinterpret_cast<rtattr*>(message + 1); RTA_OK(a, room);
           a = RTA_NEXT(a, room)) {
        if (a->rta_type == UNIX_DIAG_UID && RTA_PAYLOAD(a) >= sizeof(uint32_t))
          owners[message->udiag_ino] = *static_cast<uint32_t*>(RTA_DATA(a));
      }
    }
  }
  close(fd);
  return owners;
}

}  // namespace

bool FindWatchListeners(const std::string& prefix, std::vector<WatchListener>& found) {
  found.clear();
  std::ifstream table("/proc/net/unix");
  if (!table) return false;
  std::string line;
  std::getline(table, line);  // the heading
  std::vector<unsigned long> inodes;
  while (std::getline(table, line)) {
    // Num RefCount Protocol Flags Type St Inode Path; an abstract path starts with '@'.
    std::istringstream fields(line);
    std::string skip, flags;
    unsigned long inode = 0;
    fields >> skip >> skip >> skip >> flags >> skip >> skip >> inode;
    // A watcher's connection carries its node's name too; only the listener counts.
    if (!fields || (std::strtoul(flags.c_str(), nullptr, 16) & kListening) == 0) continue;
    std::string path;
    std::getline(fields, path);
    size_t at = path.find_first_not_of(' ');
    if (at == std::string::npos || path[at] != '@') continue;
    std::string name = path.substr(at + 1);
    std::string node = WatchSocketNode(name, prefix);
    if (node.empty()) continue;
    found.push_back({node, name, -1});
    inodes.push_back(inode);
  }
  if (!found.empty()) {
    std::map<unsigned long, long> owners = ListenerOwners();
    for (size_t i = 0; i < found.size(); ++i) {
      auto owner = owners.find(inodes[i]);
      if (owner != owners.end()) found[i].owner = owner->second;
    }
  }
  std::stable_sort(found.begin(), found.end(), [](const WatchListener& a, const WatchListener& b) {
    return a.node.size() != b.node.size() ? a.node.size() < b.node.size() : a.node < b.node;
  });
  return true;
}

}  // namespace platform
