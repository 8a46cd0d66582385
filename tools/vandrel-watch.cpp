// Watches a running vandrel node's local screen, status bar and all:
//   vandrel-watch [-d DIR]              lists the nodes running in the game directory
//   vandrel-watch [-d DIR] [--keys] N   shows node N live until it ends or Ctrl-]
// With --keys, what is typed here reaches the node as its own local keyboard.
#include <errno.h>
#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <pwd.h>
#include <stddef.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/process/clock.h"
#include "platform/process/event_loop.h"
#include "platform/process/process_exit.h"
#include "platform/process/retry.h"
#include "platform/screen/screen_cells.h"
#include "platform/screen/vga_dac.h"
#include "platform/terminal/input_wait.h"
#include "platform/terminal/operator_terminal.h"
#include "platform/terminal/terminal_display.h"
#include "platform/terminal/terminal_keyboard.h"
#include "platform/terminal/watch_listeners.h"
#include "platform/terminal/watch_protocol.h"

namespace {

using platform::TakeResult;
using platform::WatchFrame;
using platform::WatchMessage;
using platform::WatchMode;

constexpr uint8_t kDetachKey = 0x1D;  // Ctrl-]
// A node answers in its next wait; its longest pauses are a few seconds.
constexpr int kAnswerWaitMs = 5000;
// After the node's end of the connection, how long its listener may linger, and
// how often it is looked for meanwhile.
constexpr int64_t kListenerGoneMs = 500;
constexpr int kRelookMs = 20;
// How long, in all, connecting retries listeners whose backlog is full.
constexpr int kBusyRetryMs = 3000;
// A listener whose queue of connections stayed full that long: a node under a
// flood of connections, or somebody's socket that never accepts.
constexpr const char* kBusy = "(takes no connection now: its queue of connections is full)";

struct Options {
  std::string directory = ".";
  std::string node;
  bool keys = false;
};

[[noreturn]] void Fail(const std::string& message) {
  std::fprintf(stderr, "vandrel-watch: %s\n", message.c_str());
  std::exit(1);
}

const char kUsage[] = "usage: vandrel-watch [-d DIR] [--keys] [NODE]\n";

[[noreturn]] void Usage() {
  std::fputs(kUsage, stderr);
  std::exit(2);
}

bool AllDigits(const std::string& text) {
  return !text.empty() &&
         std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

Options ParseOptions(int argc, char** argv) {
  Options options;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      std::fputs(kUsage, stdout);
      std::exit(0);
    } else if (arg == "-d" && i + 1 < argc) {
      options.directory = argv[++i];
    } else if (arg == "--keys") {
      options.keys = true;
    } else if (AllDigits(arg) && options.node.empty()) {
      options.node = arg;
    } else {
      Usage();
    }
  }
  return options;
}

std::string RealDirectory(const std::string& directory) {
  char* real = realpath(directory.c_str(), nullptr);
  if (real == nullptr) Fail(directory + ": " + std::strerror(errno));
  std::string path = real;
  free(real);
  return path;
}

std::vector<platform::WatchListener> Listeners(const std::string& prefix) {
  std::vector<platform::WatchListener> found;
  if (!platform::FindWatchListeners(prefix, found))
    Fail(std::string("cannot read /proc/net/unix: ") + std::strerror(errno));
  return found;
}

// When connecting gives up on a listener whose backlog is full: a node under a
// flood of connections is still reached, a squatter that never accepts costs
// this once for the whole command.
int64_t& RetryUntilMs() {
  static int64_t until = platform::TheClock().MonotonicMs() + kBusyRetryMs;
  return until;
}

// Connects to a listener; -1 when it is gone or, `busy` set, its backlog stays full.
int Connect(const std::string& name, bool& busy) {
  sockaddr_un address;
  socklen_t length = platform::WatchSocketAddress(name, address);
  if (length == 0) return -1;
  platform::Clock& clock = platform::TheClock();
  for (;;) {
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) Fail(std::string("socket: ") + std::strerror(errno));
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), length) == 0) {
      fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
      return fd;
    }
    int error = errno;
    close(fd);
    busy = error == EAGAIN;
    if (!busy || clock.MonotonicMs() >= RetryUntilMs()) return -1;
    clock.Sleep(platform::Milliseconds(5));
  }
}

// Whether a user in these groups may write the game directory, as every node of
// the game must (its lock, its mail, its drop file).
bool MayWrite(const std::string& directory, uid_t uid, const std::vector<gid_t>& groups) {
  struct stat st {};
  if (stat(directory.c_str(), &st) != 0) return false;
  if (uid == st.st_uid) return (st.st_mode & S_IWUSR) != 0;
  if (std::find(groups.begin(), groups.end(), st.st_gid) != groups.end())
    return (st.st_mode & S_IWGRP) != 0;
  return (st.st_mode & S_IWOTH) != 0;
}

// Anyone can bind a name under the prefix: only a node we may watch is spoken to.
// Ours and root's are; for root, any user's who could be running a node of this
// game. Empty when it may be watched, else why not.
std::string Refusal(uid_t uid, const std::function<std::vector<gid_t>()>& groups,
                    const std::string& directory) {
  if (uid == geteuid() || uid == 0) return "";
  if (geteuid() != 0) return "its socket belongs to another user";
  if (MayWrite(directory, uid, groups())) return "";
  return "its socket belongs to uid " + std::to_string(uid) + ", who cannot write " + directory +
         ": not a node of this game";
}

// Before connecting, from the owner the kernel lists: a squatter that never
// accepts is passed over at once. The user database gives the groups.
std::string RefusedOwner(const platform::WatchListener& listener, const std::string& directory) {
  if (listener.owner < 0) return "";
  auto uid = static_cast<uid_t>(listener.owner);
  return Refusal(
      uid,
      [uid] {
        std::vector<gid_t> groups;
        passwd* user = getpwuid(uid);
        if (user == nullptr) return groups;
        int count = 64;
        groups.resize(static_cast<size_t>(count));
        if (getgrouplist(user->pw_name, user->pw_gid, groups.data(), &count) < 0) {
          groups.resize(static_cast<size_t>(count));
          getgrouplist(user->pw_name, user->pw_gid, groups.data(), &count);
        }
        groups.resize(static_cast<size_t>(std::max(count, 0)));
        return groups;
      },
      directory);
}

// Once connected, from the credentials the kernel took when the node listened.
std::string Untrusted(int fd, const std::string& directory) {
  ucred peer{};
  socklen_t size = sizeof peer;
  if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0)
    return "its socket's owner is unknown";
  return Refusal(
      peer.uid,
      [&] {
        std::vector<gid_t> groups(64);
        socklen_t bytes = static_cast<socklen_t>(groups.size() * sizeof(gid_t));
        if (getsockopt(fd, SOL_SOCKET, SO_PEERGROUPS, groups.data(), &bytes) != 0) {
          if (errno == ERANGE) {
            groups.resize(bytes / sizeof(gid_t));
            if (getsockopt(fd, SOL_SOCKET, SO_PEERGROUPS, groups.data(), &bytes) != 0) bytes = 0;
          } else {
            bytes = 0;
          }
        }
        groups.resize(bytes / sizeof(gid_t));
        groups.push_back(peer.gid);
        return groups;
      },
      directory);
}

// Connects to a listener we may watch; -1, and why not in `refused` (or `busy`
// set), otherwise.
int ConnectTrusted(const platform::WatchListener& listener, const std::string& directory,
                   std::string& refused, bool& busy) {
  refused = RefusedOwner(listener, directory);
  if (!refused.empty()) return -1;
  int fd = Connect(listener.name, busy);
  if (fd < 0) return -1;
  refused = Untrusted(fd, directory);
  if (refused.empty()) return fd;
  close(fd);
  return -1;
}

bool SendAll(int fd, const std::string& bytes) {
  size_t sent = 0;
  while (sent < bytes.size()) {
    ssize_t n = platform::RetryOnEintr(
        [&] { return send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL); });
    if (n <= 0) return false;
    sent += static_cast<size_t>(n);
  }
  return true;
}

enum class Read { kMessage, kClosed, kTimeout, kBroken };

// Waits (at most timeoutMs, -1 for ever) for the next whole message.
Read NextMessage(int fd, std::string& buffer, WatchFrame& frame, int timeoutMs) {
  platform::Clock& clock = platform::TheClock();
  int64_t deadline = clock.MonotonicMs() + timeoutMs;
  for (;;) {
    TakeResult taken = platform::TakeWatchMessage(buffer, frame);
    if (taken == TakeResult::kTaken) return Read::kMessage;
    if (taken == TakeResult::kBroken) return Read::kBroken;
    // After a signal the wait goes on to the same deadline.
    auto left = [&] {
      return timeoutMs < 0 ? -1
                           : static_cast<int>(std::max<int64_t>(0, deadline - clock.MonotonicMs()));
    };
    pollfd p{fd, POLLIN, 0};
    int ready = platform::RetryOnEintr([&] { return poll(&p, 1, left()); });
    if (ready <= 0) return Read::kTimeout;
    char buf[8192];
    ssize_t n = platform::RetryOnEintr([&] { return recv(fd, buf, sizeof buf, 0); });
    if (n <= 0) return Read::kClosed;
    buffer.append(buf, static_cast<size_t>(n));
  }
}

// One line of the listing: the node's own summary, or why there is none.
std::string SummaryOf(int fd) {
  // A node that refuses says why and closes at once, maybe before the hello goes
  // out: what it said is still there to read.
  bool sent =
      SendAll(fd, platform::EncodeWatchMessage(WatchMessage::kHello,
                                               platform::EncodeHello(WatchMode::kSummaryOnly)));
  std::string buffer;
  WatchFrame frame;
  Read got = NextMessage(fd, buffer, frame, kAnswerWaitMs);
  if (got != Read::kMessage && !sent) return "(gone)";
  if (got != Read::kMessage) return "(not answering)";
  if (frame.type == WatchMessage::kSummary) return frame.payload;
  return "(" + frame.payload + ")";
}

// Each node's line. A listener we may not watch is named only when no node of
// that number is ours to watch: a name squatted by another user hides nothing.
int ListNodes(const std::string& real, const std::string& prefix) {
  std::vector<platform::WatchListener> listeners = Listeners(prefix);
  if (listeners.empty())
    std::fprintf(stderr, "vandrel-watch: no node is running in %s\n", real.c_str());
  for (size_t i = 0; i < listeners.size();) {
    const std::string node = listeners[i].node;
    std::vector<std::string> lines;
    std::string refused;
    bool busy = false;
    for (; i < listeners.size() && listeners[i].node == node; ++i) {
      std::string why;
      int fd = ConnectTrusted(listeners[i], real, why, busy);
      if (fd >= 0) {
        lines.push_back(SummaryOf(fd));
        close(fd);
      } else if (refused.empty() && !why.empty()) {
        refused = "(" + why + ")";
      }
    }
    if (lines.empty() && busy) lines.push_back(kBusy);
    if (lines.empty()) lines.push_back(refused.empty() ? "(gone)" : refused);
    for (const std::string& line : lines) std::printf("node %s  %s\n", node.c_str(), line.c_str());
  }
  return 0;
}

// What the watcher says as it leaves, after the terminal is back as it was.
std::string& Farewell() {
  static std::string text;
  return text;
}

void SayFarewell() {
  if (!Farewell().empty()) std::printf("%s\n", Farewell().c_str());
  std::fflush(stdout);
}

[[noreturn]] void Leave(int code, const std::string& text) {
  Farewell() = text;
  platform::EndProcess(code);
}

// Our copy of the node's screen: a whole screen comes first, then what changed.
struct NodeScreen {
  bool whole = false;
  platform::ScreenCells cells;
  platform::DacPalette dac{};
};

// False when the node sent what cannot be its screen: a change before any screen,
// or one that does not fit.
bool TakeScreen(const WatchFrame& frame, NodeScreen& screen) {
  if (frame.type == WatchMessage::kScreen) {
    screen.whole = platform::DecodeScreen(frame.payload, screen.cells, screen.dac);
    return screen.whole;
  }
  return screen.whole && platform::ApplyDelta(frame.payload, screen.cells, screen.dac);
}

void ShowScreen(const NodeScreen& screen) {
  platform::VideoMemory() = screen.cells;
  if (screen.dac != platform::CurrentDac()) {
    platform::PortOut(platform::kDacWriteIndexPort, 0);
    for (const platform::DacEntry& entry : screen.dac) {
      platform::PortOut(platform::kDacDataPort, entry.red);
      platform::PortOut(platform::kDacDataPort, entry.green);
      platform::PortOut(platform::kDacDataPort, entry.blue);
    }
  }
  platform::RenderDisplay();
}

// Keys typed here: Ctrl-] leaves; with --keys the rest go to the node.
void TakeKeys(int fd, const Options& options) {
  platform::Keyboard& keyboard = platform::LocalKeyboard();
  std::string codes;
  while (keyboard.KeyPressed()) {
    uint8_t code = keyboard.ReadKey();
    if (code == kDetachKey) Leave(0, "detached from node " + options.node);
    codes += static_cast<char>(code);
    if (code == 0 && keyboard.KeyPressed()) codes += static_cast<char>(keyboard.ReadKey());
  }
  if (options.keys && !codes.empty())
    SendAll(fd, platform::EncodeWatchMessage(WatchMessage::kKeys, codes));
}

bool Listening(const std::string& prefix, const std::string& name) {
  std::vector<platform::WatchListener> listeners = Listeners(prefix);
  return std::any_of(listeners.begin(), listeners.end(),
                     [&](const platform::WatchListener& l) { return l.name == name; });
}

// Why the node stopped talking: it ended without a word, or it let us go. A
// killed node's connection may end a moment before its listener goes, so a
// listener still there is looked at again for a while before we say it let us go.
void ConnectionClosed(const Options& options, const std::string& prefix, const std::string& name,
                      int64_t closedAtMs) {
  if (!Listening(prefix, name))
    Leave(0, "node " + options.node + " ended, code unknown (it was killed)");
  if (platform::TheClock().MonotonicMs() - closedAtMs >= kListenerGoneMs)
    Leave(1, "node " + options.node + " stopped serving this watcher (it did not keep up)");
}

[[noreturn]] void WatchLive(int fd, const Options& options, const std::string& prefix,
                            const std::string& name, std::string buffer) {
  platform::InstallSignalHandlers();
  platform::AddCleanup(SayFarewell);
  platform::StartDisplay();
  // The node's socket is a source of the one wait, beside the keyboard; once it
  // has ended, the source is due now and then to look for the listener.
  int64_t closedAtMs = -1;
  platform::SetWaitSource(
      "node", {.descriptors =
                   [&](pollfd* fds, int room, platform::WaitFor purpose) {
                     if (purpose != platform::WaitFor::kInput || room < 1 || closedAtMs >= 0)
                       return 0;
                     fds[0] = pollfd{fd, POLLIN, 0};
                     return 1;
                   },
               .ready =
                   [&](const pollfd* fds, int count) {
                     if (count < 1 || !fds[0].revents) return;
                     char buf[16384];
                     ssize_t n = platform::RetryOnEintr(
                         [&] { return recv(fd, buf, sizeof buf, MSG_DONTWAIT); });
                     if (n > 0) buffer.append(buf, static_cast<size_t>(n));
                     if (n == 0 || (n < 0 && errno != EAGAIN))
                       closedAtMs = platform::TheClock().MonotonicMs();
                   },
               .due_in =
                   [&](platform::WaitFor) {
                     return platform::Milliseconds(closedAtMs < 0 ? -1 : kRelookMs);
                   }});
  NodeScreen screen;
  for (;;) {
    WatchFrame frame;
    TakeResult taken;
    // What has come in is taken whole before the terminal is drawn, once.
    bool changed = false;
    while ((taken = platform::TakeWatchMessage(buffer, frame)) == TakeResult::kTaken) {
      if (frame.type == WatchMessage::kScreen || frame.type == WatchMessage::kDelta) {
        if (!TakeScreen(frame, screen))
          Leave(1, "node " + options.node + " sent garbage: a screen that does not fit");
        changed = true;
        continue;
      }
      if (changed) ShowScreen(screen);
      changed = false;
      int code = 0;
      if (frame.type == WatchMessage::kEnd && platform::DecodeExitCode(frame.payload, code))
        Leave(0, "node " + options.node + " ended, code " + std::to_string(code));
    }
    if (changed) ShowScreen(screen);
    if (taken == TakeResult::kBroken) Leave(1, "node " + options.node + " sent garbage");
    if (platform::HangupReceived()) Leave(129, "");
    if (closedAtMs >= 0) ConnectionClosed(options, prefix, name, closedAtMs);
    TakeKeys(fd, options);
    platform::WaitForInput(platform::kNoTimeLimit);
  }
}

// The node's listener we may watch; fails with the reason when there is none.
int ConnectToNode(const Options& options, const std::string& real, const std::string& prefix,
                  std::string& name) {
  std::string refused;
  bool busy = false;
  for (const platform::WatchListener& listener : Listeners(prefix)) {
    if (listener.node != options.node) continue;
    std::string why;
    int fd = ConnectTrusted(listener, real, why, busy);
    if (fd >= 0) {
      name = listener.name;
      return fd;
    }
    if (refused.empty()) refused = why;
  }
  if (busy) Fail("node " + options.node + " " + kBusy);
  if (!refused.empty()) Fail("node " + options.node + ": permission refused: " + refused);
  Fail("no node " + options.node + " is running in " + real);
}

int Watch(const Options& options, const std::string& real, const std::string& prefix) {
  std::string name;
  int fd = ConnectToNode(options, real, prefix, name);
  WatchMode mode = options.keys ? WatchMode::kViewAndKeys : WatchMode::kView;
  bool sent =
      SendAll(fd, platform::EncodeWatchMessage(WatchMessage::kHello, platform::EncodeHello(mode)));
  std::string buffer;
  WatchFrame first;
  Read got = NextMessage(fd, buffer, first, kAnswerWaitMs);
  if (got != Read::kMessage && !sent) Fail("node " + options.node + " went away");
  switch (got) {
    case Read::kMessage:
      break;
    case Read::kTimeout:
      Fail("node " + options.node + " is not watchable: it does not answer");
    case Read::kClosed:
      Fail("node " + options.node + " is not watchable: it closed the connection");
    case Read::kBroken:
      Fail("node " + options.node + " is not watchable: it speaks another protocol");
  }
  if (first.type == WatchMessage::kRefused) Fail("node " + options.node + ": " + first.payload);
  if (platform::OperatorTerminalFd() < 0) Fail("no terminal to show node " + options.node + " on");
  // The first message is shown like the rest.
  WatchLive(fd, options, prefix, name,
            platform::EncodeWatchMessage(first.type, first.payload) + buffer);
}

}  // namespace

int main(int argc, char** argv) {
  Options options = ParseOptions(argc, argv);
  std::string real = RealDirectory(options.directory);
  std::string prefix = platform::WatchSocketPrefix(real);
  if (options.node.empty()) return ListNodes(real, prefix);
  return Watch(options, real, prefix);
}
