// Each watcher is one stream connection with its own small state: what it has
// sent so far (a hello, then keys), what is still to go out to it, and the screen
// its copy shows. It gets a whole screen first, then only what changed. One whose
// socket fills up is sent a fresh whole screen once it takes the rest, never the
// changes in between.
//
// Data model: WatchState, TheTerminal().watch, changed only here (the tests'
// reset closes its descriptors). The listener (`listen_fd`, `name`) is opened
// by StartPublishing and closed by StopPublishing; `watchers` holds at most
// kMostWatchers connections, each a Watcher with its unread input, its unsent
// output and the copy (`sent_cells`, `sent_dac`) its screen shows once that
// output is taken. All of it changes in the event loop's waits: ServeWatchers
// takes new watchers, reads and sends, and drops the gone, the stalled and the
// silent (after a flood of connections the listener rests until
// `listener_rests_until_ms`); PublishFrames, before each wait, queues what
// changed for every viewer whose output is empty.
#include "platform/terminal/screen_watch.h"

#include <errno.h>
#include <stddef.h>
#include <stdlib.h>
#include <sys/random.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <time.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/process/clock.h"
#include "platform/process/event_loop.h"
#include "platform/process/process_exit.h"
#include "platform/process/retry.h"
#include "platform/screen/screen_cells.h"
#include "platform/screen/vga_dac.h"
#include "platform/terminal/terminal_display.h"
#include "platform/terminal/terminal_keyboard.h"
#include "platform/terminal/terminal_state.h"
#include "platform/terminal/watch_protocol.h"

namespace platform {
namespace {

// A watcher that has taken nothing for this long gives its place up.
constexpr int64_t kStalledDropMs = 30000;
// One that never says hello is let go too.
constexpr int64_t kHelloWaitMs = 10000;
// At the end, how long the last screen and the exit code may take to go out.
constexpr int kGoodbyeMs = 300;
// Kernel memory a watcher may hold up: a dozen screens.
constexpr int kSendBuffer = 32768;
constexpr int kReadsPerWait = 16;
// How long the listener is left out of the waits after a full handful of accepts.
constexpr int kListenerRestMs = 10;
// Fresh names tried before the node gives up on being watched.
constexpr int kBindTries = 8;
// A wait has room for every watch socket beside the node's own descriptors.
static_assert(kWatchPollFds < kMostWaitDescriptors);

WatchState& State() {
  return TheTerminal().watch;
}

int64_t NowMs() {
  return TheClock().MonotonicMs();
}

bool Viewing(const Watcher& w) {
  return w.greeted && !w.closing && w.mode != WatchMode::kSummaryOnly;
}

void CloseWatcher(Watcher& w) {
  if (w.fd >= 0) close(w.fd);
  w.fd = -1;
}

// Sends what it can without waiting; false when the watcher is gone.
bool Flush(Watcher& w) {
  while (!w.out.empty()) {
    ssize_t n = RetryOnEintr(
        [&] { return send(w.fd, w.out.data(), w.out.size(), MSG_NOSIGNAL | MSG_DONTWAIT); });
    if (n > 0) {
      w.out.erase(0, static_cast<size_t>(n));
      w.waiting_since_ms = NowMs();
      continue;
    }
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      w.wants_screen = true;  // behind: the changes it misses go as one screen
      return NowMs() - w.waiting_since_ms < kStalledDropMs;
    }
    return false;
  }
  return !w.closing;
}

void Refuse(int fd, const std::string& why) {
  std::string bytes = EncodeWatchMessage(WatchMessage::kRefused, why);
  // A fresh socket has room for a short message; if not, closing says enough.
  if (send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL | MSG_DONTWAIT) < 0) return;
}

bool PeerAllowed(int fd) {
  ucred peer{};
  socklen_t size = sizeof peer;
  if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0) return false;
  return peer.uid == geteuid() || peer.uid == 0;
}

// A few connections a wait, refused ones included: whoever connects in a loop
// costs the node no more than this before it goes back to the caller. After a
// full handful the listener rests a moment, so a flood cannot keep the node
// spinning either.
void AcceptWatchers() {
  WatchState& s = State();
  s.listener_rests_until_ms = NowMs() + kListenerRestMs;
  for (int taken = 0; taken < kAcceptsPerWait; ++taken) {
    int fd = RetryOnEintr(
        [&] { return accept4(s.listen_fd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC); });
    if (fd < 0) {
      s.listener_rests_until_ms = 0;
      return;
    }
    if (!PeerAllowed(fd)) {
      Refuse(fd, "permission refused: the node belongs to another user");
      close(fd);
      continue;
    }
    if (static_cast<int>(s.watchers.size()) >= kMostWatchers) {
      Refuse(fd, "too many watchers already");
      close(fd);
      continue;
    }
    setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &kSendBuffer, sizeof kSendBuffer);
    Watcher w;
    w.fd = fd;
    w.waiting_since_ms = NowMs();
    s.watchers.push_back(std::move(w));
  }
}

// Acts on one message. A watcher on its way out is not listened to any more.
void Take(Watcher& w, const WatchFrame& frame) {
  if (w.closing) return;
  if (!w.greeted) {
    if (frame.type != WatchMessage::kHello || !DecodeHello(frame.payload, w.mode)) {
      w.out +=
          EncodeWatchMessage(WatchMessage::kRefused, "not watchable: this node speaks version " +
                                                         std::to_string(kWatchVersion));
      w.closing = true;
      return;
    }
    w.greeted = true;
    if (w.mode == WatchMode::kSummaryOnly) {
      std::string line = State().summary ? State().summary() : "";
      w.out += EncodeWatchMessage(WatchMessage::kSummary, line);
      w.closing = true;
    }
    return;
  }
  if (frame.type == WatchMessage::kKeys && w.mode == WatchMode::kViewAndKeys)
    PushWatcherKeys(frame.payload);
  if (frame.type == WatchMessage::kWantScreen) w.wants_screen = true;
}

// Reads what the watcher sent, a bounded amount a wait so that a watcher that
// never stops typing cannot keep the node here; false when it is gone or broke
// the framing.
bool Receive(Watcher& w) {
  for (int reads = 0; reads < kReadsPerWait; ++reads) {
    char buf[1024];
    ssize_t n = RetryOnEintr([&] { return recv(w.fd, buf, sizeof buf, MSG_DONTWAIT); });
    if (n > 0) {
      w.in.append(buf, static_cast<size_t>(n));
      WatchFrame frame;
      TakeResult taken;
      while ((taken = TakeWatchMessage(w.in, frame)) == TakeResult::kTaken) Take(w, frame);
      if (taken == TakeResult::kBroken) return false;
      continue;
    }
    return n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
  }
  return true;
}

void DropGone(const std::vector<bool>& keep) {
  WatchState& s = State();
  std::vector<Watcher> kept;
  for (size_t i = 0; i < s.watchers.size(); ++i) {
    if (keep[i]) {
      kept.push_back(std::move(s.watchers[i]));
    } else {
      CloseWatcher(s.watchers[i]);
    }
  }
  s.watchers = std::move(kept);
}

// Queues what the watcher's copy lacks of the screen as it is now: the whole of it
// when the copy cannot be trusted, else what changed (nothing when nothing did).
void QueueChanges(Watcher& w, const ScreenCells& now, const DacPalette& dac) {
  if (w.wants_screen) {
    w.out = EncodeWatchMessage(WatchMessage::kScreen, EncodeScreen(now, dac));
  } else {
    w.out = EncodeScreenUpdate(w.sent_cells, w.sent_dac, now, dac);
    if (w.out.empty()) return;
  }
  w.wants_screen = false;
  w.sent_cells = now;
  w.sent_dac = dac;
  w.waiting_since_ms = NowMs();
}

void OnEnd() {
  StopPublishing(EndingExitCode());
}

// The random part of the node's name. Without the kernel's random numbers, the
// time and the process still make a name nobody can know in advance.
std::string RandomTag() {
  uint64_t value = 0;
  if (getrandom(&value, sizeof value, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof value)) {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    static uint64_t drawn = 0;
    value = (uint64_t(now.tv_sec) * 1000000007ull) ^ uint64_t(now.tv_nsec) ^
            (uint64_t(getpid()) << 40) ^ (++drawn * 0x9E3779B97F4A7C15ull);
  }
  char text[kWatchTagDigits + 1];
  snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(value));
  return text;
}

std::string Unwatchable(const std::string& what, int error) {
  return "this node cannot be watched: " + what + ": " + strerror(error);
}

}  // namespace

std::string StartPublishing(const std::string& directory, const std::string& node) {
  WatchState& s = State();
  if (s.listen_fd >= 0) return "";
  char* real = realpath(directory.c_str(), nullptr);
  if (real == nullptr) return Unwatchable(directory, errno);
  std::string realDirectory = real;
  free(real);
  int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) return Unwatchable("socket", errno);
  std::string name;
  int error = EADDRINUSE;
  for (int attempt = 0; attempt < kBindTries && error == EADDRINUSE; ++attempt) {
    name = WatchSocketName(realDirectory, node, RandomTag());
    sockaddr_un address;
    socklen_t length = WatchSocketAddress(name, address);
    if (length == 0) {
      error = ENAMETOOLONG;
      break;
    }
    error = bind(fd, reinterpret_cast<sockaddr*>(&address), length) == 0 ? 0 : errno;
  }
  if (error == 0 && listen(fd, 8) != 0) error = errno;
  if (error != 0) {
    close(fd);
    return Unwatchable("@" + name, error);
  }
  s.listen_fd = fd;
  s.name = name;
  if (!s.hooked) {
    s.hooked = true;
    SetBeforeWaitStep(BeforeWaitStep::kPublishToWatchers, PublishFrames);
    // Watchers are served in the waits the program makes anyway, so an unwatched
    // node wakes no more often.
    SetWaitSource("watchers", {.descriptors = [](pollfd* fds, int room,
                                                 WaitFor) { return AddWatchPollFds(fds, room); },
                               .ready = ServeWatchers,
                               // The listener's rest after a flood of connections.
                               .due_in = [](WaitFor) { return Milliseconds(WatchWaitMs()); }});
    AddCleanup(OnEnd);
  }
  return "";
}

void SetWatchSummary(std::function<std::string()> summary) {
  State().summary = std::move(summary);
}

bool ScreenWatched() {
  for (const Watcher& w : State().watchers)
    if (Viewing(w)) return true;
  return false;
}

bool ScreenSeen() {
  return State().treated_as_seen || !DisplayHeadless() || ScreenWatched();
}

void TreatScreenAsSeen(bool seen) {
  State().treated_as_seen = seen;
}

int AddWatchPollFds(pollfd* fds, int room) {
  WatchState& s = State();
  int count = 0;
  if (s.listen_fd >= 0 && count < room && WatchWaitMs() <= 0) {
    s.listener_rests_until_ms = 0;  // its rest is over
    fds[count++] = pollfd{s.listen_fd, POLLIN, 0};
  }
  for (const Watcher& w : s.watchers) {
    if (count >= room) break;
    short events = POLLIN;
    if (!w.out.empty()) events |= POLLOUT;
    fds[count++] = pollfd{w.fd, events, 0};
  }
  return count;
}

int WatchWaitMs() {
  WatchState& s = State();
  if (s.listen_fd < 0 || s.listener_rests_until_ms == 0) return -1;
  int64_t left = s.listener_rests_until_ms - NowMs();
  return left > 0 ? static_cast<int>(left) : 0;
}

void ServeWatchers(const pollfd* fds, int count) {
  WatchState& s = State();
  if (s.listen_fd < 0) return;
  bool accept = false;
  std::vector<bool> keep(s.watchers.size(), true);
  for (int i = 0; i < count; ++i) {
    if (fds[i].revents == 0) continue;
    if (fds[i].fd == s.listen_fd) {
      accept = true;
      continue;
    }
    for (size_t k = 0; k < s.watchers.size(); ++k) {
      Watcher& w = s.watchers[k];
      if (w.fd != fds[i].fd) continue;
      if (fds[i].revents & (POLLIN | POLLHUP | POLLERR)) keep[k] = Receive(w);
      if (keep[k]) keep[k] = Flush(w);
    }
  }
  int64_t now = NowMs();
  for (size_t k = 0; k < s.watchers.size(); ++k)
    if (!s.watchers[k].greeted && now - s.watchers[k].waiting_since_ms > kHelloWaitMs)
      keep[k] = false;
  DropGone(keep);
  if (accept) AcceptWatchers();
  // A new watcher's first screen goes out before the next wait, after the key loop
  // has brought the bar up to date.
}

void PublishFrames() {
  WatchState& s = State();
  if (s.watchers.empty()) return;
  const ScreenCells& now = VideoMemory();
  const DacPalette& dac = CurrentDac();
  std::vector<bool> keep(s.watchers.size(), true);
  for (size_t k = 0; k < s.watchers.size(); ++k) {
    Watcher& w = s.watchers[k];
    if (Viewing(w) && w.out.empty()) QueueChanges(w, now, dac);
    if (!w.out.empty() || w.closing) keep[k] = Flush(w);
  }
  DropGone(keep);
}

void StopPublishing(int exitCode) {
  WatchState& s = State();
  if (s.listen_fd >= 0) close(s.listen_fd);
  s.listen_fd = -1;
  s.name.clear();
  PublishFrames();
  for (Watcher& w : s.watchers)
    if (Viewing(w)) w.out += EncodeWatchMessage(WatchMessage::kEnd, EncodeExitCode(exitCode));
  // The last words go out in a bounded time, whether or not the watcher reads.
  int64_t deadline = NowMs() + kGoodbyeMs;
  for (Watcher& w : s.watchers) {
    while (w.fd >= 0 && !w.out.empty()) {
      w.closing = false;
      if (!Flush(w) || w.out.empty()) break;
      int64_t left = deadline - NowMs();
      if (left <= 0) break;
      pollfd p{w.fd, POLLOUT, 0};
      if (poll(&p, 1, static_cast<int>(left)) <= 0) break;
    }
    CloseWatcher(w);
  }
  s.watchers.clear();
}

}  // namespace platform
