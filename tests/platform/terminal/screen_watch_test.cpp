// The node's side of watching, in process: a test client on the abstract socket,
// the waits played by serving the sockets the way the key wait does.
#include "platform/terminal/screen_watch.h"

#include <errno.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstddef>
#include <cstring>
#include <functional>
#include <map>

#include "fakes/fake_clock.h"
#include "platform/process/clock.h"
#include "platform/screen/screen_cells.h"
#include "platform/screen/vga_dac.h"
#include "platform/terminal/terminal_keyboard.h"
#include "platform/terminal/terminal_state.h"
#include "platform/terminal/watch_protocol.h"
#include "support/abstract_socket.h"
#include "support/temp_dir.h"

namespace platform {
namespace {

// A published node in a directory of its own, so names never meet across tests.
class ScreenWatchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetTerminalForTests();
    SetWatchSummary([] { return std::string("Gandalf  9 min left"); });
    ASSERT_EQ(StartPublishing(directory_, "4"), "");
  }
  void TearDown() override {
    StopPublishing(0);
    for (int fd : clients_) close(fd);
    SetWatchSummary(nullptr);
    while (LocalKeyboard().KeyPressed()) LocalKeyboard().ReadKey();
  }

  std::string NodeName() const { return TheTerminal().watch.name; }
  int Connect() {
    int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address;
    socklen_t length = platform::WatchSocketAddress(NodeName(), address);
    EXPECT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&address), length), 0) << strerror(errno);
    clients_.push_back(fd);
    return fd;
  }
  int Hello(WatchMode mode) {
    int fd = Connect();
    Send(fd, EncodeWatchMessage(WatchMessage::kHello, EncodeHello(mode)));
    return fd;
  }
  void Send(int fd, const std::string& bytes) {
    ASSERT_EQ(write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }

  // One wait of the node: screens out first, then whatever is ready is served.
  void Serve() {
    PublishFrames();
    pollfd fds[kWatchPollFds];
    int count = AddWatchPollFds(fds, kWatchPollFds);
    if (poll(fds, static_cast<nfds_t>(count), 50) > 0) ServeWatchers(fds, count);
  }

  // Serves until the client has a whole message; false when none comes (or EOF).
  bool Next(int fd, WatchFrame& frame) {
    std::string& buffer = buffers_[fd];
    for (int round = 0; round < 100; ++round) {
      if (TakeWatchMessage(buffer, frame) == TakeResult::kTaken) return true;
      // What is already there is read before the node is served again.
      char buf[8192];
      ssize_t n = recv(fd, buf, sizeof buf, MSG_DONTWAIT);
      if (n == 0) return false;
      if (n > 0) {
        buffer.append(buf, static_cast<size_t>(n));
        continue;
      }
      Serve();
    }
    return false;
  }
  // True when the node has closed the connection and nothing more is queued.
  bool Closed(int fd) {
    if (!buffers_[fd].empty()) return false;
    for (int round = 0; round < 100; ++round) {
      Serve();
      char byte;
      ssize_t n = recv(fd, &byte, 1, MSG_DONTWAIT);
      if (n == 0) return true;
      if (n > 0) return false;
    }
    return false;
  }
  bool NothingQueued(int fd) {
    char byte;
    return buffers_[fd].empty() && recv(fd, &byte, 1, MSG_DONTWAIT) < 0 && errno == EAGAIN;
  }
  // The watcher's copy, kept as vandrel-watch keeps it.
  struct Copy {
    bool whole = false;
    ScreenCells cells;
    DacPalette dac{};
    bool operator==(const Copy&) const = default;
  };
  // Takes the next message into the copy; false when none came or it did not fit.
  bool Follow(int fd, Copy& copy, WatchFrame& frame) {
    if (!Next(fd, frame)) return false;
    if (frame.type == WatchMessage::kScreen) {
      copy.whole = DecodeScreen(frame.payload, copy.cells, copy.dac);
      return copy.whole;
    }
    return frame.type == WatchMessage::kDelta && copy.whole &&
           ApplyDelta(frame.payload, copy.cells, copy.dac);
  }
  static bool Shows(const Copy& copy) {
    return copy.whole && copy.cells == VideoMemory() && copy.dac == CurrentDac();
  }
  ScreenCells ScreenOf(const WatchFrame& frame) {
    ScreenCells cells;
    DacPalette dac;
    EXPECT_EQ(frame.type, WatchMessage::kScreen);
    EXPECT_TRUE(DecodeScreen(frame.payload, cells, dac));
    return cells;
  }

  platform_test::TempDir scratch_{"vandrel-watch"};
  const std::string directory_ = scratch_.Path();
  std::vector<int> clients_;
  std::map<int, std::string> buffers_;
};

TEST_F(ScreenWatchTest, AViewerGetsTheScreenThenOnlyItsChanges) {
  VideoMemory().At(ScreenColumn(3), ScreenRow(25)).ch = 'B';
  int fd = Hello(WatchMode::kView);
  WatchFrame frame;
  Copy copy;
  ASSERT_TRUE(Follow(fd, copy, frame));
  EXPECT_EQ(frame.type, WatchMessage::kScreen);
  EXPECT_TRUE(Shows(copy));
  EXPECT_TRUE(ScreenWatched());
  PublishFrames();
  EXPECT_TRUE(NothingQueued(fd));  // nothing changed, nothing sent
  struct Step {
    const char* what;
    std::function<void()> make;
  };
  const Step steps[] = {
      {"the bar's clock", [] { VideoMemory().At(ScreenColumn(78), kLastRow).ch = '7'; }},
      {"a key echoed",
       [] {
         VideoMemory().At(ScreenColumn(5), ScreenRow(10)) = Cell{'e', 0x0E};
         VideoMemory().cursor_column = ScreenColumn(6);
       }},
      {"the cursor hidden", [] { VideoMemory().cursor_start = 0x20; }},
      {"a palette entry",
       [] {
         PortOut(kDacWriteIndexPort, 1);
         for (int i = 0; i < 3; ++i) PortOut(kDacDataPort, 63);
       }},
      {"a cleared screen",
       [] {
         for (Cell& cell : VideoMemory().cells) cell = Cell{' ', 0x07};
         VideoMemory().cursor_row = kFirstRow;
       }},
      {"a full screen of text",
       [] {
         for (int i = 0; i < kCellCount; ++i)
           VideoMemory().cells[i] = Cell{static_cast<uint8_t>('!' + i % 90), 0x1F};
       }},
      {"one cell after that", [] { VideoMemory().cells[1234].attr = 0x4F; }},
      {"the whole palette faded",
       [] {
         PortOut(kDacWriteIndexPort, 0);
         for (int i = 0; i < 256 * 3; ++i) PortOut(kDacDataPort, 0);
       }},
  };
  for (const Step& step : steps) {
    step.make();
    PublishFrames();
    ASSERT_TRUE(Follow(fd, copy, frame)) << step.what;
    EXPECT_TRUE(Shows(copy)) << step.what;
    // Never more than the whole screen would have cost.
    EXPECT_LE(frame.payload.size(), EncodeScreen(VideoMemory(), CurrentDac()).size()) << step.what;
    EXPECT_TRUE(NothingQueued(fd)) << step.what;
  }
}

TEST_F(ScreenWatchTest, AnIdleBarCostsAFewBytesASecond) {
  int fd = Hello(WatchMode::kView);
  WatchFrame frame;
  Copy copy;
  ASSERT_TRUE(Follow(fd, copy, frame));
  size_t bytes = 0;
  // A minute of the clock ticking over, "12:00:00" at the bar's right end.
  for (int second = 0; second < 60; ++second) {
    std::string clock = "12:00:" + std::string{char('0' + second / 10), char('0' + second % 10)};
    for (int i = 0; i < 8; ++i) VideoMemory().At(ScreenColumn(72 + i), kLastRow).ch = clock[i];
    PublishFrames();
    ASSERT_TRUE(Follow(fd, copy, frame)) << second;
    EXPECT_EQ(frame.type, WatchMessage::kDelta);
    bytes += frame.payload.size() + 5;
  }
  EXPECT_TRUE(Shows(copy));
  EXPECT_LE(bytes / 60, 20u);
}

TEST_F(ScreenWatchTest, AWatcherThatAsksGetsAWholeScreen) {
  int fd = Hello(WatchMode::kView);
  WatchFrame frame;
  Copy copy;
  ASSERT_TRUE(Follow(fd, copy, frame));
  Send(fd, EncodeWatchMessage(WatchMessage::kWantScreen, ""));
  ASSERT_TRUE(Follow(fd, copy, frame));
  EXPECT_EQ(frame.type, WatchMessage::kScreen);
  EXPECT_TRUE(Shows(copy));
  PublishFrames();
  EXPECT_TRUE(NothingQueued(fd));  // once only
}

TEST_F(ScreenWatchTest, ASummaryAskerGetsTheLineAndIsLetGo) {
  int fd = Hello(WatchMode::kSummaryOnly);
  WatchFrame frame;
  ASSERT_TRUE(Next(fd, frame));
  EXPECT_EQ(frame.type, WatchMessage::kSummary);
  EXPECT_EQ(frame.payload, "Gandalf  9 min left");
  EXPECT_TRUE(Closed(fd));
  EXPECT_FALSE(ScreenWatched());
}

TEST_F(ScreenWatchTest, AnotherVersionOrGarbageIsRefusedOrDropped) {
  // A watcher from before changes were sent as deltas, and one from far ahead.
  for (int version : {kWatchVersion - 1, 9}) {
    int old = Connect();
    // Said twice: refused once, and not listened to after that.
    std::string stale_hello =
        EncodeWatchMessage(WatchMessage::kHello, std::string{static_cast<char>(version), 1});
    Send(old, stale_hello + stale_hello);
    WatchFrame frame;
    ASSERT_TRUE(Next(old, frame));
    EXPECT_EQ(frame.type, WatchMessage::kRefused);
    EXPECT_EQ(frame.payload,
              "not watchable: this node speaks version " + std::to_string(kWatchVersion));
    EXPECT_TRUE(Closed(old));
  }
  int garbage = Connect();
  Send(garbage, std::string("K\xff\xff\xff\x7f", 5));
  EXPECT_TRUE(Closed(garbage));
  EXPECT_FALSE(ScreenWatched());
}

TEST_F(ScreenWatchTest, OnlyAKeysWatcherTypesOnTheLocalKeyboard) {
  int viewer = Hello(WatchMode::kView);
  int typist = Hello(WatchMode::kViewAndKeys);
  WatchFrame frame;
  ASSERT_TRUE(Next(viewer, frame));
  ASSERT_TRUE(Next(typist, frame));
  Send(viewer, EncodeWatchMessage(WatchMessage::kKeys, "v"));
  Serve();
  Send(typist, EncodeWatchMessage(WatchMessage::kKeys, std::string("k\0H", 3)));
  for (int i = 0; i < 10 && !LocalKeyboard().KeyPressed(); ++i) Serve();
  std::string typed;
  while (LocalKeyboard().KeyPressed()) typed += static_cast<char>(LocalKeyboard().ReadKey());
  EXPECT_EQ(typed, std::string("k\0H", 3));
}

TEST_F(ScreenWatchTest, AWatcherThatStopsReadingGetsTheLatestScreenNotABacklog) {
  int fd = Hello(WatchMode::kView);
  WatchFrame frame;
  Copy copy;
  ASSERT_TRUE(Follow(fd, copy, frame));
  // Far more changes than the socket holds: none of this may wait for the watcher.
  for (int i = 0; i < 2000; ++i) {
    VideoMemory().cells[i].ch = 'x';
    PublishFrames();
  }
  int messages = 0;
  bool caught_up_whole = false;
  while (!Shows(copy)) {
    ASSERT_TRUE(Follow(fd, copy, frame)) << messages;
    ++messages;
    caught_up_whole = frame.type == WatchMessage::kScreen;
    PublishFrames();
  }
  // What the socket held, then one whole screen instead of the changes it missed.
  EXPECT_TRUE(caught_up_whole);
  EXPECT_LT(messages, 1000);
}

TEST_F(ScreenWatchTest, AWatcherStalledForHalfAMinuteGivesItsPlaceUp) {
  fakes::FakeClock clock;
  SetClock(&clock);
  int stalled = Hello(WatchMode::kView);
  int reading = Hello(WatchMode::kView);
  WatchFrame frame;
  ASSERT_TRUE(Next(reading, frame));
  // Enough screens to fill the stalled watcher's socket, the reader keeping up.
  for (int i = 0; i < 200; ++i) {
    VideoMemory().At(ScreenColumn(1 + i % 80), ScreenRow(2 + i / 80)).ch = 'y';
    PublishFrames();
    ASSERT_TRUE(Next(reading, frame)) << i;
  }
  clock.Advance(29000);
  PublishFrames();
  EXPECT_TRUE(ScreenWatched());
  clock.Advance(2000);
  PublishFrames();
  SetClock(nullptr);
  // What had gone out is still there to read, then the end of the connection.
  char buf[65536];
  ssize_t n;
  while ((n = recv(stalled, buf, sizeof buf, MSG_DONTWAIT)) > 0) {
  }
  EXPECT_EQ(n, 0);
  // The reader is still served.
  Copy copy;
  Send(reading, EncodeWatchMessage(WatchMessage::kWantScreen, ""));
  ASSERT_TRUE(Follow(reading, copy, frame));
  VideoMemory().At(ScreenColumn(80), ScreenRow(25)).ch = 'r';
  PublishFrames();
  ASSERT_TRUE(Follow(reading, copy, frame));
  EXPECT_TRUE(Shows(copy));
}

TEST_F(ScreenWatchTest, TheEndSendsTheLastScreenAndTheExitCode) {
  const std::string old_name = NodeName();
  int fd = Hello(WatchMode::kView);
  WatchFrame frame;
  Copy copy;
  ASSERT_TRUE(Follow(fd, copy, frame));
  VideoMemory().At(ScreenColumn(5), ScreenRow(5)).ch = 'E';
  StopPublishing(143);
  ASSERT_TRUE(Follow(fd, copy, frame));
  EXPECT_TRUE(Shows(copy));
  ASSERT_TRUE(Next(fd, frame));
  EXPECT_EQ(frame.type, WatchMessage::kEnd);
  int code = 0;
  ASSERT_TRUE(DecodeExitCode(frame.payload, code));
  EXPECT_EQ(code, 143);
  EXPECT_TRUE(Closed(fd));
  EXPECT_FALSE(ScreenWatched());
  // Nothing listens under the name any more, and the next start draws a new one.
  EXPECT_EQ(NodeName(), "");
  int late = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address;
  socklen_t length = WatchSocketAddress(old_name, address);
  EXPECT_NE(connect(late, reinterpret_cast<sockaddr*>(&address), length), 0);
  close(late);
  ASSERT_EQ(StartPublishing(directory_, "4"), "");
  EXPECT_NE(NodeName(), old_name);
  EXPECT_EQ(WatchSocketNode(NodeName(), WatchSocketPrefix(platform_test::RealPath(directory_))),
            "4");
}

TEST_F(ScreenWatchTest, NamesTakenFirstDoNotStopTheNode) {
  StopPublishing(0);
  std::string prefix = WatchSocketPrefix(platform_test::RealPath(directory_));
  // Names someone bound before the node started: the old fixed one, and names of
  // the node's own form.
  std::vector<int> squatters;
  for (std::string name :
       {prefix + "4", prefix + "4:0000000000000000", prefix + "4:ffffffffffffffff"}) {
    int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address;
    socklen_t length = WatchSocketAddress(name, address);
    ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&address), length), 0) << name;
    ASSERT_EQ(listen(fd, 1), 0);
    squatters.push_back(fd);
  }
  ASSERT_EQ(StartPublishing(directory_, "4"), "");
  int fd = Hello(WatchMode::kSummaryOnly);
  WatchFrame frame;
  ASSERT_TRUE(Next(fd, frame));
  EXPECT_EQ(frame.payload, "Gandalf  9 min left");
  for (int squatter : squatters) {
    // Nobody else lost a name either.
    sockaddr_un bound{};
    socklen_t size = sizeof bound;
    ASSERT_EQ(getsockname(squatter, reinterpret_cast<sockaddr*>(&bound), &size), 0);
    EXPECT_NE(std::string(bound.sun_path + 1, size - offsetof(sockaddr_un, sun_path) - 1),
              NodeName());
    close(squatter);
  }
}

TEST_F(ScreenWatchTest, AFloodOfConnectionsIsTakenAFewAWaitWithARestBetween) {
  fakes::FakeClock clock;
  SetClock(&clock);
  WatchState& s = TheTerminal().watch;
  // How many connections have been told no so far.
  auto refused = [&] {
    int count = 0;
    for (int fd : clients_) {
      std::string& buffer = buffers_[fd];
      char buf[256];
      ssize_t n = recv(fd, buf, sizeof buf, MSG_DONTWAIT);
      if (n > 0) buffer.append(buf, static_cast<size_t>(n));
      WatchFrame frame;
      std::string copy = buffer;
      if (TakeWatchMessage(copy, frame) == TakeResult::kTaken &&
          frame.type == WatchMessage::kRefused)
        ++count;
    }
    return count;
  };
  auto listener_polled = [&] {
    pollfd fds[kWatchPollFds];
    int count = AddWatchPollFds(fds, kWatchPollFds);
    for (int i = 0; i < count; ++i)
      if (fds[i].fd == s.listen_fd) return true;
    return false;
  };
  struct Step {
    int connect;  // new connections before the wait
    size_t watchers;
    int refused;
    bool rests;  // a full handful was taken: the listener sits the next waits out
  };
  // Every place taken, then more: a refusal costs a place in the wait as well.
  const Step steps[] = {
      {kMostWatchers, kAcceptsPerWait, 0, true},
      {0, kMostWatchers, 0, true},
      {kAcceptsPerWait + 2, kMostWatchers, kAcceptsPerWait, true},
      {0, kMostWatchers, kAcceptsPerWait + 2, false},
  };
  for (const Step& step : steps) {
    for (int i = 0; i < step.connect; ++i) Connect();
    ASSERT_TRUE(listener_polled());
    pollfd fds[kWatchPollFds];
    int count = AddWatchPollFds(fds, kWatchPollFds);
    ASSERT_GT(poll(fds, static_cast<nfds_t>(count), 1000), 0);
    ServeWatchers(fds, count);
    EXPECT_EQ(s.watchers.size(), step.watchers);
    EXPECT_EQ(refused(), step.refused);
    EXPECT_EQ(listener_polled(), !step.rests);
    if (step.rests) {
      EXPECT_GT(WatchWaitMs(), 0);
      clock.Advance(WatchWaitMs());
    }
    // A rest that is over wakes the wait at once, until the listener is back in it.
    EXPECT_EQ(WatchWaitMs(), step.rests ? 0 : -1);
  }
  SetClock(nullptr);
}

TEST_F(ScreenWatchTest, ANodeThatCannotBindSaysWhy) {
  StopPublishing(0);
  // No descriptor left for the socket.
  rlimit old{};
  ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &old), 0);
  int lowest = dup(0);
  ASSERT_GE(lowest, 0);
  close(lowest);
  rlimit none = old;
  none.rlim_cur = static_cast<rlim_t>(lowest);
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &none), 0);
  std::string why = StartPublishing(directory_, "4");
  setrlimit(RLIMIT_NOFILE, &old);
  EXPECT_EQ(why, std::string("this node cannot be watched: socket: ") + strerror(EMFILE));
  EXPECT_EQ(NodeName(), "");
  // Nothing half made: the next try publishes.
  EXPECT_EQ(StartPublishing(directory_, "4"), "");
}

}  // namespace
}  // namespace platform
