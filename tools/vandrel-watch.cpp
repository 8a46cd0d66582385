// Watches a running vandrel node's local screen, status bar and all:
//   vandrel-watch [-d DIR]              lists the nodes running in the game directory
//   vandrel-watch [-d DIR] [--keys] N   shows node N live until it ends or Ctrl-]
// With --keys, what is typed here reaches the node as its own local keyboard.
#include <errno.h>
#include <poll.h>
#include <stddef.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <optional>
#include <set>
#include <sstream>
#include <string>

#include "platform/process/clock.h"
#include "platform/process/event_loop.h"
#include "platform/process/process_exit.h"
#include "platform/screen/screen_cells.h"
#include "platform/screen/vga_dac.h"
#include "platform/terminal/input_wait.h"
#include "platform/terminal/operator_terminal.h"
#include "platform/terminal/terminal_display.h"
#include "platform/terminal/terminal_keyboard.h"
#include "platform/terminal/watch_protocol.h"

namespace {

using platform::TakeResult;
using platform::WatchFrame;
using platform::WatchMessage;
using platform::WatchMode;

constexpr uint8_t kDetachKey = 0x1D;  // Ctrl-]
// A node answers in its next wait; its longest pauses are a few seconds.
constexpr int kAnswerWaitMs = 5000;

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

// The nodes whose sockets are bound under the directory's prefix, in order.
std::vector<std::string> RunningNodes(const std::string& prefix) {
  std::ifstream table("/proc/net/unix");
  if (!table) Fail(std::string("cannot read /proc/net/unix: ") + std::strerror(errno));
  std::set<std::pair<size_t, std::string>> nodes;
  std::string line;
  std::getline(table, line);  // the heading
  while (std::getline(table, line)) {
    std::istringstream fields(line);
    std::string skip;
    for (int i = 0; i < 7 && fields >> skip; ++i) {
    }
    std::string path;
    std::getline(fields, path);
    size_t start = path.find_first_not_of(' ');
    if (start == std::string::npos) continue;
    path = path.substr(start);
    if (path.rfind("@" + prefix, 0) != 0) continue;
    std::string node = path.substr(prefix.size() + 1);
    if (AllDigits(node)) nodes.insert({node.size(), node});
  }
  std::vector<std::string> ordered;
  for (const auto& entry : nodes) ordered.push_back(entry.second);
  return ordered;
}

// Connects to the node's socket; -1 when nobody listens there.
int Connect(const std::string& name) {
  sockaddr_un address;
  socklen_t length = platform::WatchSocketAddress(name, address);
  if (length == 0) return -1;
  int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) Fail(std::string("socket: ") + std::strerror(errno));
  if (connect(fd, reinterpret_cast<sockaddr*>(&address), length) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

// Anyone can bind an abstract name: make sure it is ours (or root's) before
// showing what it says or typing into it.
bool OwnedByUs(int fd) {
  ucred peer{};
  socklen_t size = sizeof peer;
  if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0) return false;
  return peer.uid == geteuid() || peer.uid == 0;
}

bool SendAll(int fd, const std::string& bytes) {
  size_t sent = 0;
  while (sent < bytes.size()) {
    ssize_t n = send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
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
    int left =
        timeoutMs < 0 ? -1 : static_cast<int>(std::max<int64_t>(0, deadline - clock.MonotonicMs()));
    pollfd p{fd, POLLIN, 0};
    int ready = poll(&p, 1, left);
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) return Read::kTimeout;
    char buf[8192];
    ssize_t n = recv(fd, buf, sizeof buf, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return Read::kClosed;
    buffer.append(buf, static_cast<size_t>(n));
  }
}

// One line of the listing: the node's own summary, or why there is none.
std::string SummaryOf(const std::string& name) {
  int fd = Connect(name);
  if (fd < 0) return "(gone)";
  std::string line;
  if (!OwnedByUs(fd)) {
    line = "(its socket belongs to another user)";
  } else {
    // A node that refuses says why and closes at once, maybe before the hello
    // goes out: what it said is still there to read.
    bool sent =
        SendAll(fd, platform::EncodeWatchMessage(WatchMessage::kHello,
                                                 platform::EncodeHello(WatchMode::kSummaryOnly)));
    std::string buffer;
    WatchFrame frame;
    Read got = NextMessage(fd, buffer, frame, kAnswerWaitMs);
    if (got != Read::kMessage && !sent) {
      line = "(gone)";
    } else if (got != Read::kMessage) {
      line = "(not answering)";
    } else if (frame.type == WatchMessage::kSummary) {
      line = frame.payload;
    } else {
      line = "(" + frame.payload + ")";
    }
  }
  close(fd);
  return line;
}

int ListNodes(const std::string& real, const std::string& prefix) {
  std::vector<std::string> nodes = RunningNodes(prefix);
  if (nodes.empty())
    std::fprintf(stderr, "vandrel-watch: no node is running in %s\n", real.c_str());
  for (const std::string& node : nodes) {
    std::string summary = SummaryOf(prefix + node);
    std::printf("node %s  %s\n", node.c_str(), summary.c_str());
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

void ShowScreen(const std::string& payload) {
  platform::ScreenCells cells;
  platform::DacPalette dac;
  if (!platform::DecodeScreen(payload, cells, dac)) return;
  platform::VideoMemory() = cells;
  if (dac != platform::CurrentDac()) {
    platform::PortOut(platform::kDacWriteIndexPort, 0);
    for (const platform::DacEntry& entry : dac) {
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

// Why the node stopped talking: it ended without a word, or it let us go.
[[noreturn]] void ConnectionClosed(const Options& options, const std::string& prefix) {
  std::vector<std::string> nodes = RunningNodes(prefix);
  if (std::find(nodes.begin(), nodes.end(), options.node) != nodes.end())
    Leave(1, "node " + options.node + " stopped serving this watcher (it did not keep up)");
  Leave(0, "node " + options.node + " ended, code unknown (it was killed)");
}

[[noreturn]] void WatchLive(int fd, const Options& options, const std::string& prefix,
                            std::string buffer) {
  platform::InstallSignalHandlers();
  platform::AddCleanup(SayFarewell);
  platform::StartDisplay();
  // The node's socket is a source of the one wait, beside the keyboard.
  platform::SetWaitSource("node", {.descriptors =
                                       [fd](pollfd* fds, int room, platform::WaitFor purpose) {
                                         if (purpose != platform::WaitFor::kInput || room < 1)
                                           return 0;
                                         fds[0] = pollfd{fd, POLLIN, 0};
                                         return 1;
                                       },
                                   .ready =
                                       [&](const pollfd* fds, int count) {
                                         if (count < 1 || !fds[0].revents) return;
                                         char buf[16384];
                                         ssize_t n = recv(fd, buf, sizeof buf, MSG_DONTWAIT);
                                         if (n > 0) buffer.append(buf, static_cast<size_t>(n));
                                         if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR))
                                           ConnectionClosed(options, prefix);
                                       },
                                   .due_in_ms = nullptr});
  for (;;) {
    WatchFrame frame;
    TakeResult taken;
    while ((taken = platform::TakeWatchMessage(buffer, frame)) == TakeResult::kTaken) {
      if (frame.type == WatchMessage::kScreen) ShowScreen(frame.payload);
      int code = 0;
      if (frame.type == WatchMessage::kEnd && platform::DecodeExitCode(frame.payload, code))
        Leave(0, "node " + options.node + " ended, code " + std::to_string(code));
    }
    if (taken == TakeResult::kBroken) Leave(1, "node " + options.node + " sent garbage");
    if (platform::HangupReceived()) Leave(129, "");
    TakeKeys(fd, options);
    platform::WaitForInput(-1);
  }
}

int Watch(const Options& options, const std::string& real, const std::string& prefix) {
  std::string where = " in " + real;
  int fd = Connect(prefix + options.node);
  if (fd < 0) Fail("no node " + options.node + " is running" + where);
  if (!OwnedByUs(fd))
    Fail("node " + options.node + ": permission refused: its socket belongs to another user");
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
  WatchLive(fd, options, prefix, platform::EncodeWatchMessage(first.type, first.payload) + buffer);
}

}  // namespace

int main(int argc, char** argv) {
  Options options = ParseOptions(argc, argv);
  std::string real = RealDirectory(options.directory);
  std::string prefix = platform::WatchSocketPrefix(real);
  if (options.node.empty()) return ListNodes(real, prefix);
  return Watch(options, real, prefix);
}
