// Finding a directory's nodes: which bound names count, in what order, and whose
// they are.
#include "platform/terminal/watch_listeners.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/terminal/watch_protocol.h"
#include "support/user_child.h"

namespace platform {
namespace {

constexpr const char* kTag = "0123456789abcdef";

// A directory of this process's own, so no other test's names meet these.
std::string OwnDirectory(const std::string& what) {
  return "/watch-listeners-test/" + what + "/" + std::to_string(getpid());
}

// Binds a name; listens when asked. -1 on failure.
int Bound(const std::string& name, bool listening) {
  int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un address;
  socklen_t length = WatchSocketAddress(name, address);
  if (bind(fd, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
      (listening && listen(fd, 4) != 0)) {
    close(fd);
    return -1;
  }
  return fd;
}

TEST(WatchListeners, FoundByPrefixListenersOnlyInNodeOrder) {
  std::string directory = OwnDirectory("order");
  std::string prefix = WatchSocketPrefix(directory);
  struct Socket {
    std::string name;
    bool listening;
  };
  const Socket sockets[] = {
      {WatchSocketName(directory, "12", kTag), true},
      {WatchSocketName(directory, "3", "ffffffffffffffff"), true},
      {WatchSocketName(directory, "3", kTag), true},
      {WatchSocketName(directory, "4", kTag), false},  // bound, nobody listens
      {prefix + "5", true},                            // not a node's form
      {WatchSocketName(directory + "x", "6", kTag), true},
  };
  std::vector<int> fds;
  for (const Socket& socket : sockets) {
    int fd = Bound(socket.name, socket.listening);
    ASSERT_GE(fd, 0) << socket.name;
    fds.push_back(fd);
  }
  // A connection accepted from a listener carries its name as well.
  int client = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un address;
  socklen_t length = WatchSocketAddress(sockets[0].name, address);
  ASSERT_EQ(connect(client, reinterpret_cast<sockaddr*>(&address), length), 0);
  int accepted = accept(fds[0], nullptr, nullptr);
  ASSERT_GE(accepted, 0);

  std::vector<WatchListener> found;
  ASSERT_TRUE(FindWatchListeners(prefix, found));
  for (const WatchListener& listener : found)
    EXPECT_TRUE(listener.owner == static_cast<long>(geteuid()) || listener.owner == -1)
        << listener.name << " owned by " << listener.owner;
  std::vector<std::string> nodes;
  for (const WatchListener& listener : found) nodes.push_back(listener.node);
  EXPECT_EQ(nodes, (std::vector<std::string>{"3", "3", "12"}));
  std::vector<std::string> names;
  for (const WatchListener& listener : found) names.push_back(listener.name);
  EXPECT_NE(std::find(names.begin(), names.end(), sockets[1].name), names.end());
  EXPECT_NE(std::find(names.begin(), names.end(), sockets[2].name), names.end());
  EXPECT_EQ(names.back(), sockets[0].name);

  for (int fd : fds) close(fd);
  close(client);
  close(accepted);
  ASSERT_TRUE(FindWatchListeners(prefix, found));
  EXPECT_TRUE(found.empty());
}

TEST(WatchListeners, EachBelongsToTheUserWhoBoundIt) {
  if (geteuid() != 0) GTEST_SKIP() << "runs as root only (it binds as another user)";
  std::string directory = OwnDirectory("owners");
  std::string prefix = WatchSocketPrefix(directory);
  auto other = platform_test::Squatter(4242, 4242, {WatchSocketName(directory, "1", kTag)});
  ASSERT_TRUE(other->WaitReady(5000));
  int own = Bound(WatchSocketName(directory, "2", kTag), true);
  ASSERT_GE(own, 0);
  std::vector<WatchListener> found;
  ASSERT_TRUE(FindWatchListeners(prefix, found));
  ASSERT_EQ(found.size(), 2u);
  if (found[0].owner == -1) GTEST_SKIP() << "this kernel does not tell a socket's user";
  EXPECT_EQ(found[0].node, "1");
  EXPECT_EQ(found[0].owner, 4242);
  EXPECT_EQ(found[1].node, "2");
  EXPECT_EQ(found[1].owner, 0);
  close(own);
}

}  // namespace
}  // namespace platform
