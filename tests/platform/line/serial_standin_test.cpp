// The serial driver stand-in over real descriptors: socket pairs, ptys and a
// listening socket stand for the BBS's end of the line.
#include "platform/line/serial_standin.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "fakes/fake_clock.h"
#include "platform/line/line_state.h"
#include "platform/process/clock.h"
#include "platform/process/event_loop.h"
#include "platform/process/process_exit.h"
#include "platform/process/waits.h"
#include "platform/screen/local_console.h"
#include "platform/terminal/input_wait.h"
#include "support/child_end.h"
#include "support/platform_reset.h"

namespace platform {
namespace {

constexpr uint16_t kCarrierOnly = kStatusCarrier;

// Reads until n bytes have come or the line stays quiet for two seconds.
std::string ReadExactly(int fd, size_t n) {
  std::string got;
  char buf[4096];
  while (got.size() < n) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, 2000) <= 0) break;
    ssize_t r = read(fd, buf, std::min(sizeof buf, n - got.size()));
    if (r <= 0) break;
    got.append(buf, static_cast<size_t>(r));
  }
  return got;
}

// Runs body in a child; its exit code is the outcome.
int RunChild(const std::function<int()>& body) {
  pid_t pid = fork();
  if (pid == 0) _exit(body());
  return platform_test::WaitForEnd(pid);
}

bool NothingToRead(int fd) {
  pollfd p{fd, POLLIN, 0};
  return poll(&p, 1, 0) == 0;
}

void WriteAll(int fd, const std::string& bytes) {
  ASSERT_EQ(write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
}

std::string AllByteValues() {
  std::string bytes;
  for (int i = 0; i < 256; ++i) bytes.push_back(static_cast<char>(i));
  return bytes;
}

class SerialStandInTest : public ::testing::Test {
 public:
  void SetUp() override {
    unsetenv("VANDREL_COM1");
    unsetenv("VANDREL_COM2");
    ResetForTests();
  }
  void TearDown() override {
    driver.Deinitialise(0);
    driver.Deinitialise(1);
    unsetenv("VANDREL_COM1");
    unsetenv("VANDREL_COM2");
    for (int fd : to_close) close(fd);
  }

  // A socket pair; the line's end goes into VANDREL_COM1 as fd:N (with a prefix).
  void UseSocketPair(const std::string& prefix = "") {
    int fds[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
    line_fd = fds[0];
    peer = fds[1];
    to_close.insert(to_close.end(), {line_fd, peer});
    Use(prefix + "fd:" + std::to_string(line_fd));
  }
  // A pty pair; the slave's path goes into VANDREL_COM1.
  void UsePty() {
    int master_fd, slave_fd;
    char name[256];
    ASSERT_EQ(openpty(&master_fd, &slave_fd, name, nullptr, nullptr), 0);
    peer = master_fd;
    slave = slave_fd;
    slave_path = name;
    to_close.insert(to_close.end(), {master_fd, slave_fd});
    Use(slave_path);
  }
  // A line that fills after a few KiB the peer does not read.
  void ShrinkSendBuffer() {
    int small = 4096;
    ASSERT_EQ(setsockopt(line_fd, SOL_SOCKET, SO_SNDBUF, &small, sizeof small), 0);
  }
  void Use(const std::string& value) { setenv("VANDREL_COM1", value.c_str(), 1); }
  void Send(const std::string& text) {
    for (char c : text) driver.Transmit(0, static_cast<uint8_t>(c));
  }
  // Everything received so far, through the door's own sequence of calls.
  std::string ReceiveWaiting() {
    std::string got;
    while (driver.Status(0) & kStatusDataWaiting)
      got.push_back(static_cast<char>(driver.Receive(0)));
    return got;
  }

  SerialStandIn driver;
  int line_fd = -1;
  int peer = -1;
  int slave = -1;
  std::string slave_path;
  std::vector<int> to_close;
};

TEST_F(SerialStandInTest, BytesGoOutAsQueuedInOneWriteBeforeStatus) {
  UseSocketPair();
  ASSERT_EQ(driver.Initialise(0), kFossilSignature);
  std::string bytes = AllByteValues() + AllByteValues();
  Send(bytes);
  EXPECT_TRUE(NothingToRead(peer));  // queued, not yet written
  EXPECT_EQ(driver.Status(0), kCarrierOnly);
  EXPECT_EQ(ReadExactly(peer, bytes.size()), bytes);
  EXPECT_TRUE(NothingToRead(peer));
  EXPECT_EQ(driver.Line(0)->WriteCalls(), 1u);
}

TEST_F(SerialStandInTest, EveryCallThatWaitsDrainsFirst) {
  struct Case {
    const char* name;
    std::function<void(SerialStandIn&)> call;
  };
  const Case cases[] = {
      {"Status", [](SerialStandIn& d) { d.Status(0); }},
      {"Receive", [](SerialStandIn& d) { EXPECT_EQ(d.Receive(0), 'k'); }},
      {"Flush", [](SerialStandIn& d) { d.Flush(0); }},
      {"Deinitialise", [](SerialStandIn& d) { d.Deinitialise(0); }},
      {"Drain", [](SerialStandIn& d) { d.Drain(); }},
  };
  for (const Case& c : cases) {
    UseSocketPair();
    ASSERT_EQ(driver.Initialise(0), kFossilSignature) << c.name;
    WriteAll(peer, "k");
    Send("queued text");
    EXPECT_TRUE(NothingToRead(peer)) << c.name;
    c.call(driver);
    EXPECT_EQ(ReadExactly(peer, 11), "queued text") << c.name;
    driver.Deinitialise(0);
  }
}

TEST_F(SerialStandInTest, LargeQueueWritesItself) {
  UseSocketPair();
  ASSERT_EQ(driver.Initialise(0), kFossilSignature);
  Send(std::string(kDrainAtBytes - 1, 'a'));
  EXPECT_TRUE(NothingToRead(peer));
  Send("b");
  EXPECT_EQ(ReadExactly(peer, kDrainAtBytes), std::string(kDrainAtBytes - 1, 'a') + "b");
}

// Bytes that went out give the CPU to their reader once a drain; a drain that
// sent nothing (nothing queued, a full line) keeps it.
TEST_F(SerialStandInTest, ADrainThatSentGivesWayOnce) {
  UseSocketPair();
  ShrinkSendBuffer();
  ASSERT_EQ(driver.Initialise(0), kFossilSignature);
  fakes::FakeClock clock;
  SetClock(&clock);
  driver.Drain();
  const int after_empty = clock.yields;
  Send("an answer");
  driver.Drain();
  const int after_answer = clock.yields;
  // Fill the line until it takes no more, then a drain that can send nothing.
  for (int i = 0; i < 1024 && driver.Line(0)->QueuedBytes() == 0; ++i) {
    Send(std::string(1024, 'x'));
    driver.Drain();
  }
  ASSERT_GT(driver.Line(0)->QueuedBytes(), 0u);
  const int when_full = clock.yields;
  driver.Drain();
  const int after_full = clock.yields;
  SetClock(nullptr);
  EXPECT_EQ(after_empty, 0);
  EXPECT_EQ(after_answer, 1);
  EXPECT_EQ(after_full, when_full);
}

TEST_F(SerialStandInTest, FullLineIsWaitedOnNotSpunOn) {
  UseSocketPair();
  ShrinkSendBuffer();
  ASSERT_EQ(driver.Initialise(0), kFossilSignature);
  std::string bytes;
  for (int i = 0; i < 256 * 1024; ++i) bytes.push_back(static_cast<char>(i * 7 % 251));
  std::string got;
  // The reader starts late, so the line is full for a while.
  std::thread reader([&] {
    usleep(20 * 1000);
    got = ReadExactly(peer, bytes.size());
  });
  Send(bytes);
  driver.Flush(0);
  reader.join();
  EXPECT_EQ(got.size(), bytes.size());
  EXPECT_TRUE(got == bytes);
  // A loop that retried on EAGAIN would have made thousands of calls by now.
  EXPECT_LT(driver.Line(0)->WriteCalls(), bytes.size() / 1024);
}

// A caller who reads nothing: the queue stops at its bound, the door is told
// there is no room, and a transmit that waits for room still ends on a signal.
TEST_F(SerialStandInTest, QueueOfALineThatTakesNothingIsBoundedAndASignalEndsItsWait) {
  UseSocketPair();
  ShrinkSendBuffer();
  int code = RunChild([&] {
    InstallSignalHandlers();
    alarm(10);  // a wait that missed the signal ends here, with another code
    if (driver.Initialise(0) != kFossilSignature) return 1;
    size_t sent = 0;
    for (; driver.TransmitRoom(0) && sent < 4 * kSendQueueLimit; ++sent) driver.Transmit(0, 'x');
    if (driver.TransmitRoom(0) || driver.Line(0)->QueuedBytes() != kSendQueueLimit) return 2;
    SetWaitSource("signal", {.descriptors = [](pollfd*, int, WaitFor) {
                    raise(SIGTERM);
                    return 0;
                  }});
    driver.Transmit(0, 'x');  // waits for room
    return 3;
  });
  EXPECT_EQ(code, 128 + SIGTERM);
}

// A caller who sends on and on, the door taking every byte: the buffer holds
// what is unread and a bounded run of taken bytes, however much came.
TEST_F(SerialStandInTest, ReceiveBufferStaysBoundedWhileEveryByteIsTaken) {
  UseSocketPair();
  ASSERT_EQ(driver.Initialise(0), kFossilSignature);
  std::string chunk(16384, 'k');
  size_t largest = 0;
  size_t taken = 0;
  for (int round = 0; round < 24; ++round) {
    WriteAll(peer, chunk);
    while (driver.Status(0) & kStatusDataWaiting) {
      driver.Receive(0);
      ++taken;
      largest = std::max(largest, driver.Line(0)->ReceiveBufferBytes());
    }
  }
  EXPECT_EQ(taken, 24 * chunk.size());
  EXPECT_LT(largest, 128u * 1024) << "the buffer grew with what was taken";
}

// A telnet client that negotiates on and on while reading nothing gets no more
// answers queued than the queue holds.
TEST_F(SerialStandInTest, TelnetAnswersToAClientThatReadsNothingAreBounded) {
  UseSocketPair("telnet:");
  ShrinkSendBuffer();
  ASSERT_EQ(driver.Initialise(0), kFossilSignature);
  // WILL and WONT of an option the server refuses: each is answered.
  std::string toggles;
  for (int i = 0; i < 600; ++i) toggles += "\xff\xfb\x18\xff\xfc\x18";
  size_t largest = 0;
  // Each round no more than the socket holds, all of it read before the next.
  for (int round = 0; round < 200; ++round) {
    WriteAll(peer, toggles);
    for (int look = 0; look < 4; ++look) driver.Status(0);
    largest = std::max(largest, driver.Line(0)->QueuedBytes());
  }
  EXPECT_LE(largest, kSendQueueLimit);
}

TEST_F(SerialStandInTest, ReceiveWaitsForAByte) {
  UseSocketPair();
  ASSERT_EQ(driver.Initialise(0), kFossilSignature);
  std::thread caller([&] {
    usleep(20 * 1000);
    WriteAll(peer, "z");
  });
  EXPECT_EQ(driver.Receive(0), 'z');
  caller.join();
}

// The door asks the status before each key, takes the key and asks again: the
// status that found the bytes read them all, and the read that emptied the line
// answers the look right after it. Once only, never across a wait, and not
// after a read that brought no key: a key that came meanwhile is seen at the
// next look.
TEST_F(SerialStandInTest, KeysThatCameTogetherCostOneRead) {
  struct Case {
    const char* prefix;
    std::string sent;
    std::string keys;
    std::string no_key;  // read, but nothing the door is given
  };
  const Case cases[] = {
      {"", "abc", "abc", "\x1b[A"},
      {"telnet:", "abc", "abc", "\xff\xfb\x18"},
      {"telnet:", std::string("a\xff\xfd\x01\r\0b", 7), "a\rb", "\x1b[A"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.prefix) + c.keys);
    UseSocketPair(c.prefix);
    ASSERT_EQ(driver.Initialise(0), kFossilSignature);
    WriteAll(peer, c.sent);
    EXPECT_EQ(ReceiveWaiting(), c.keys);
    EXPECT_EQ(driver.Line(0)->ReadCalls(), 1u);

    WriteAll(peer, "d");
    EXPECT_EQ(ReceiveWaiting(), "d");

    WriteAll(peer, "e");
    ASSERT_TRUE(driver.Status(0) & kStatusDataWaiting);
    EXPECT_EQ(driver.Receive(0), 'e');
    WriteAll(peer, "f");
    LookAtEvents();
    EXPECT_TRUE(driver.Status(0) & kStatusDataWaiting);
    EXPECT_EQ(ReceiveWaiting(), "f");

    WriteAll(peer, c.no_key);
    EXPECT_EQ(ReceiveWaiting(), "");
    WriteAll(peer, "g");
    EXPECT_EQ(ReceiveWaiting(), "g");
    driver.Deinitialise(0);
  }
}

TEST_F(SerialStandInTest, TelnetDoublesIacAndDropsTheProtocol) {
  UseSocketPair("telnet:");
  ASSERT_EQ(driver.Initialise(0), kFossilSignature);
  Send(
      "A\xff"
      "B");
  driver.Drain();
  // The offers of echo and go-ahead suppression come first, then the data.
  EXPECT_EQ(ReadExactly(peer, 10),
            "\xff\xfb\x01\xff\xfb\x03"
            "A\xff\xff"
            "B");

  // Each piece is read on its own: the folding and the parser carry across reads.
  const std::string pieces[] = {std::string("\xff\xfd\x01"
                                            "ab\r",
                                            6),
                                std::string("\n\xff\xfa\x18\x00xt", 7),
                                std::string("erm\xff\xf0"
                                            "c\r",
                                            7),
                                std::string("\0d\xff\xff", 4), std::string("\r\n", 2)};
  std::string got;
  for (const std::string& piece : pieces) {
    WriteAll(peer, piece);
    got += ReceiveWaiting();
  }
  EXPECT_EQ(got, "ab\rc\rd\xff\r");
  EXPECT_TRUE(NothingToRead(peer));  // the client's agreement needs no answer

  // A request the door does not do is refused on the line, before the next wait.
  WriteAll(peer, std::string("\xff\xfb\x1f"
                             "x"));
  EXPECT_EQ(ReceiveWaiting(), "x");
  driver.Drain();
  EXPECT_EQ(ReadExactly(peer, 3), "\xff\xfe\x1f");
  EXPECT_TRUE(NothingToRead(peer));
}

TEST_F(SerialStandInTest, ClosedOtherSideIsAHangUp) {
  struct Case {
    const char* name;
    std::function<void(SerialStandInTest&)> open;
  };
  const Case cases[] = {
      {"socket", [](SerialStandInTest& t) { t.UseSocketPair(); }},
      {"telnet socket", [](SerialStandInTest& t) { t.UseSocketPair("telnet:"); }},
      {"pty", [](SerialStandInTest& t) { t.UsePty(); }},
  };
  for (const Case& c : cases) {
    c.open(*this);
    ASSERT_EQ(driver.Initialise(0), kFossilSignature) << c.name;
    EXPECT_EQ(driver.Status(0), kCarrierOnly) << c.name;
    EXPECT_GE(driver.PollFd(), 0) << c.name;
    close(peer);
    to_close.erase(std::find(to_close.begin(), to_close.end(), peer));
    EXPECT_EQ(driver.Status(0) & kStatusCarrier, 0) << c.name;
    EXPECT_EQ(driver.PollFd(), -1) << c.name;
    uint64_t writes = driver.Line(0)->WriteCalls();
    Send("nobody hears this");
    driver.Flush(0);
    EXPECT_EQ(driver.Line(0)->WriteCalls(), writes) << c.name;
    EXPECT_EQ(driver.Receive(0), 0) << c.name;  // returns at once
    EXPECT_EQ(driver.Status(0), 0) << c.name;
    driver.Deinitialise(0);
  }
}

TEST_F(SerialStandInTest, WritingIntoAClosedSocketIsAHangUpNotSigpipe) {
  UseSocketPair();
  ASSERT_EQ(driver.Initialise(0), kFossilSignature);
  shutdown(peer, SHUT_RD);
  close(peer);
  to_close.pop_back();
  Send("x");
  driver.Drain();  // would die of SIGPIPE with a plain write
  EXPECT_EQ(driver.Status(0) & kStatusCarrier, 0);
}

TEST_F(SerialStandInTest, BytesSentBeforeTheHangUpAreStillRead) {
  UseSocketPair();
  ASSERT_EQ(driver.Initialise(0), kFossilSignature);
  WriteAll(peer, "bye");
  close(peer);
  to_close.pop_back();
  std::string got;
  for (int i = 0; i < 10 && (driver.Status(0) & kStatusDataWaiting); ++i)
    got.push_back(static_cast<char>(driver.Receive(0)));
  EXPECT_EQ(got, "bye");
  EXPECT_EQ(driver.Status(0) & kStatusCarrier, 0);
}

// The door reads a key, then asks for the carrier: the key sent last before
// the far end closed must still count, whether the close came with it or after.
TEST_F(SerialStandInTest, TheLastByteBeforeACloseIsFollowedByOneStatusWithCarrier) {
  const bool close_first[] = {true, false};
  for (bool closed_with_the_bytes : close_first) {
    UseSocketPair();
    ASSERT_EQ(driver.Initialise(0), kFossilSignature);
    WriteAll(peer, "ab");
    if (closed_with_the_bytes) shutdown(peer, SHUT_WR);
    EXPECT_EQ(driver.Status(0), kStatusDataWaiting | kStatusCarrier) << closed_with_the_bytes;
    EXPECT_EQ(driver.Receive(0), 'a');
    EXPECT_EQ(driver.Status(0), kStatusDataWaiting | kStatusCarrier) << closed_with_the_bytes;
    EXPECT_EQ(driver.Receive(0), 'b');
    if (!closed_with_the_bytes) shutdown(peer, SHUT_WR);
    EXPECT_EQ(driver.Status(0), kCarrierOnly) << closed_with_the_bytes;
    EXPECT_EQ(driver.Status(0), 0) << closed_with_the_bytes;
    EXPECT_EQ(driver.PollFd(), -1);
    EXPECT_EQ(driver.Receive(0), 0);  // returns at once
    driver.Deinitialise(0);
  }
}

TEST_F(SerialStandInTest, PtyIsRawForTheCallAndPutBackAfter) {
  struct Case {
    const char* name;
    tcflag_t modem_flags;
  };
  const Case cases[] = {{"CLOCAL and HUPCL", CLOCAL | HUPCL}, {"neither", 0}};
  for (const Case& c : cases) {
    UsePty();
    termios before{};
    ASSERT_EQ(tcgetattr(slave, &before), 0);
    before.c_lflag |= ICANON | ECHO | ISIG;
    before.c_oflag |= OPOST | ONLCR;
    before.c_iflag |= ICRNL;
    before.c_cflag = (before.c_cflag & ~(CLOCAL | HUPCL)) | c.modem_flags;
    cfsetspeed(&before, B2400);
    ASSERT_EQ(tcsetattr(slave, TCSANOW, &before), 0);
    ASSERT_EQ(tcgetattr(slave, &before), 0);

    ASSERT_EQ(driver.Initialise(0), kFossilSignature) << c.name;
    termios during{};
    ASSERT_EQ(tcgetattr(slave, &during), 0);
    EXPECT_EQ(during.c_lflag & (ICANON | ECHO | ISIG), 0u) << c.name;
    EXPECT_EQ(during.c_oflag & OPOST, 0u) << c.name;
    EXPECT_EQ(during.c_iflag & ICRNL, 0u) << c.name;
    EXPECT_EQ(cfgetospeed(&during), static_cast<speed_t>(B2400)) << c.name;
    EXPECT_EQ(during.c_cflag & (CLOCAL | HUPCL), c.modem_flags) << c.name;

    // No translation either way; a pty has no modem lines, so the carrier holds.
    Send("a\nb\r\n");
    driver.Flush(0);
    EXPECT_EQ(ReadExactly(peer, 5), "a\nb\r\n") << c.name;
    WriteAll(peer, "x\r");
    EXPECT_EQ(driver.Receive(0), 'x') << c.name;
    EXPECT_EQ(driver.Receive(0), '\r') << c.name;
    EXPECT_EQ(driver.Status(0), kCarrierOnly) << c.name;
    EXPECT_TRUE(NothingToRead(peer)) << c.name;  // nothing echoed

    driver.Deinitialise(0);
    termios after{};
    ASSERT_EQ(tcgetattr(slave, &after), 0);
    EXPECT_EQ(after.c_iflag, before.c_iflag) << c.name;
    EXPECT_EQ(after.c_oflag, before.c_oflag) << c.name;
    EXPECT_EQ(after.c_cflag, before.c_cflag) << c.name;
    EXPECT_EQ(after.c_lflag, before.c_lflag) << c.name;
  }
}

TEST_F(SerialStandInTest, IdentificationNamesTheLine) {
  UseSocketPair();
  ASSERT_EQ(driver.Initialise(0), kFossilSignature);
  EXPECT_STREQ(driver.DriverIdentification(0),
               ("Vandrel serial stand-in on fd:" + std::to_string(line_fd)).c_str());
  driver.Deinitialise(0);

  UseSocketPair("telnet:");
  ASSERT_EQ(driver.Initialise(0), kFossilSignature);
  const char* ident = driver.DriverIdentification(0);
  EXPECT_STREQ(ident, ("Vandrel serial stand-in on telnet:fd:" + std::to_string(line_fd)).c_str());
  driver.Status(0);
  EXPECT_EQ(ident, driver.DriverIdentification(0));  // one stable text
  driver.Deinitialise(0);

  UsePty();
  ASSERT_EQ(driver.Initialise(0), kFossilSignature);
  EXPECT_EQ(driver.DriverIdentification(0), "Vandrel serial stand-in on " + slave_path);
}

TEST_F(SerialStandInTest, ConnectsToTheBbsListeningSocket) {
  int listener = socket(AF_INET, SOCK_STREAM, 0);
  to_close.push_back(listener);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  ASSERT_EQ(listen(listener, 1), 0);
  socklen_t len = sizeof addr;
  ASSERT_EQ(getsockname(listener, reinterpret_cast<sockaddr*>(&addr), &len), 0);
  std::string value = "connect:127.0.0.1:" + std::to_string(ntohs(addr.sin_port));
  Use(value);

  ASSERT_EQ(driver.Initialise(0), kFossilSignature);
  EXPECT_EQ(driver.DriverIdentification(0), "Vandrel serial stand-in on " + value);
  int bbs = accept(listener, nullptr, nullptr);
  ASSERT_GE(bbs, 0);
  to_close.push_back(bbs);
  Send("hello");
  EXPECT_EQ(driver.Status(0), kCarrierOnly);
  EXPECT_EQ(ReadExactly(bbs, 5), "hello");
  WriteAll(bbs, "y");
  EXPECT_EQ(driver.Receive(0), 'y');
  driver.Deinitialise(0);
  char c;
  EXPECT_EQ(read(bbs, &c, 1), 0);  // the door's end of the connection is closed
}

TEST_F(SerialStandInTest, UnusableLineAnswersNoDriverAndSaysWhy) {
  int closed = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(bind(closed, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  socklen_t len = sizeof addr;
  ASSERT_EQ(getsockname(closed, reinterpret_cast<sockaddr*>(&addr), &len), 0);
  std::string refused = "127.0.0.1:" + std::to_string(ntohs(addr.sin_port));
  close(closed);  // nobody listens there now

  struct Case {
    int port;
    std::string value;
    std::string message;
  };
  const Case cases[] = {
      {0, "/nonexistent/ttyS9",
       "VANDREL_COM1: cannot open /nonexistent/ttyS9: No such file or directory"},
      {0, "/dev/null", "VANDREL_COM1: cannot use /dev/null: not a terminal"},
      {0, "fd:987", "VANDREL_COM1: cannot use descriptor 987: Bad file descriptor"},
      {0, "telnet:fd:x", "VANDREL_COM1: bad descriptor number in telnet:fd:x"},
      {0, "connect:" + refused,
       "VANDREL_COM1: cannot connect to " + refused + ": Connection refused"},
      {1, "/nonexistent/ttyS2",
       "VANDREL_COM2: cannot open /nonexistent/ttyS2: No such file or directory"},
  };
  for (const Case& c : cases) {
    setenv(c.port == 0 ? "VANDREL_COM1" : "VANDREL_COM2", c.value.c_str(), 1);
    EXPECT_NE(driver.Initialise(c.port), kFossilSignature) << c.value;
    // The door shows it to the operator.
    EXPECT_EQ(driver.OpenFailure(c.port), c.message);
    // Later calls are harmless: no data, no carrier, nothing to wait on.
    driver.Transmit(c.port, 'x');
    driver.Drain();
    driver.Flush(c.port);
    EXPECT_EQ(driver.Status(c.port), 0) << c.value;
    EXPECT_EQ(driver.Receive(c.port), 0) << c.value;
    EXPECT_EQ(driver.PollFd(), -1) << c.value;
    EXPECT_EQ(driver.Line(c.port), nullptr) << c.value;
    driver.Deinitialise(c.port);
  }
}

TEST_F(SerialStandInTest, UnsetVariableMeansStandardInputAndOutput) {
  int fds[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
  to_close.insert(to_close.end(), {fds[0], fds[1]});
  WriteAll(fds[1], "k");
  int code = RunChild([&] {
    dup2(fds[0], 0);
    dup2(fds[0], 1);
    unsetenv("VANDREL_COM1");
    SerialStandIn stdio_driver;
    if (stdio_driver.Initialise(0) != kFossilSignature) return 1;
    if (std::string(stdio_driver.DriverIdentification(0)) != "Vandrel serial stand-in on stdio")
      return 2;
    if (stdio_driver.Status(0) != (kStatusCarrier | kStatusDataWaiting)) return 3;
    uint8_t got = stdio_driver.Receive(0);
    for (char ch : std::string("got ")) stdio_driver.Transmit(0, static_cast<uint8_t>(ch));
    stdio_driver.Transmit(0, got);
    stdio_driver.Flush(0);
    return 0;
  });
  EXPECT_EQ(code, 0);
  EXPECT_EQ(ReadExactly(fds[1], 5), "got k");
}

TEST_F(SerialStandInTest, HangupSignalClearsTheCarrier) {
  UseSocketPair();
  int code = RunChild([&] {
    InstallSignalHandlers();
    SerialStandIn child_driver;
    if (child_driver.Initialise(0) != kFossilSignature) return 1;
    if (child_driver.Status(0) != kCarrierOnly) return 2;
    raise(SIGHUP);
    if (child_driver.Status(0) & kStatusCarrier) return 3;
    if (child_driver.PollFd() != -1) return 4;
    child_driver.Transmit(0, 'x');
    child_driver.Drain();
    if (child_driver.Line(0)->WriteCalls() != 0) return 5;
    return 0;
  });
  EXPECT_EQ(code, 0);
  EXPECT_TRUE(NothingToRead(peer));
}

TEST_F(SerialStandInTest, ProcessDriverDrainsBeforeAPause) {
  UseSocketPair();
  int code = RunChild([&] {
    if (Fossil().Initialise(0) != kFossilSignature) return 1;
    for (char ch : std::string("before the pause")) Fossil().Transmit(0, static_cast<uint8_t>(ch));
    Delay(Milliseconds(0));
    return 0;  // _exit: nothing else would send the queue
  });
  EXPECT_EQ(code, 0);
  EXPECT_EQ(ReadExactly(peer, 16), "before the pause");
}

TEST_F(SerialStandInTest, ProcessEndPutsTheTtyModesBack) {
  UsePty();
  termios before{};
  ASSERT_EQ(tcgetattr(slave, &before), 0);
  ASSERT_NE(before.c_lflag & ICANON, 0u);
  int code = RunChild([&] {
    if (Fossil().Initialise(0) != kFossilSignature) return 1;
    termios during{};
    if (tcgetattr(slave, &during) != 0 || (during.c_lflag & ICANON)) return 2;
    EndProcess(0);
  });
  EXPECT_EQ(code, 0);
  termios after{};
  ASSERT_EQ(tcgetattr(slave, &after), 0);
  EXPECT_EQ(after.c_lflag, before.c_lflag);
  EXPECT_EQ(after.c_iflag, before.c_iflag);
  EXPECT_EQ(after.c_oflag, before.c_oflag);
}

}  // namespace
}  // namespace platform

namespace platform {
namespace {

// A status call reads ahead; the byte it took must not be slept through.
TEST_F(SerialStandInTest, WaitDoesNotSleepOverBytesAStatusCallReadAhead) {
  UseSocketPair();
  ASSERT_EQ(driver.Initialise(0), kFossilSignature);
  fakes::FakeClock clock;
  SetClock(&clock);
  SetFossil(&driver);
  WaitForInput(Milliseconds(900));
  ASSERT_EQ(write(peer, "k", 1), 1);
  // The door's carrier check: the byte moves into the driver's buffer.
  for (int i = 0; i < 100 && !(driver.Status(0) & kStatusDataWaiting); ++i) usleep(1000);
  WaitForInput(Milliseconds(900));
  SetFossil(nullptr);
  SetClock(nullptr);
  ASSERT_EQ(clock.poll_timeouts.size(), 2u);
  EXPECT_EQ(clock.poll_timeouts[0], 900);
  EXPECT_EQ(clock.poll_timeouts[1], 0);
  EXPECT_EQ(driver.Receive(0), 'k');
}

// Keys come after the telnet layer: a cursor key with a telnet command inside is
// still dropped whole, and a lone ESC becomes a key at the end of its wait.
TEST_F(SerialStandInTest, CursorKeysAreDroppedAndALoneEscapeWakesTheWait) {
  UseSocketPair("telnet:");
  ASSERT_EQ(driver.Initialise(0), kFossilSignature);
  fakes::FakeClock clock;
  SetClock(&clock);
  SetFossil(&driver);
  WriteAll(peer, std::string("a\x1b[\xff\xf1"
                             "Ab\x1b\xff\xff\x1bOD\x1b",
                             14));
  std::string typed = ReceiveWaiting();
  int64_t before = clock.MonotonicMs();
  WaitForInput(Milliseconds(900));
  int64_t waited = clock.MonotonicMs() - before;
  typed += ReceiveWaiting();
  SetFossil(nullptr);
  SetClock(nullptr);
  EXPECT_EQ(typed, "ab\x1b\xff\x1b");
  // The wait lasts until the held ESC is due, not the whole 900 ms.
  EXPECT_EQ(waited, kEscapeWaitMs);
  EXPECT_EQ(driver.Line(0)->PendingTimeout(), kNoTimeLimit);
}

}  // namespace
}  // namespace platform
