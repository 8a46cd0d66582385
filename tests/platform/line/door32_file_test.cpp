// The caller's line named by a DOOR32.SYS-style file: what the file may say,
// and what the serial stand-in makes of it.
#include "platform/line/door32_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "platform/line/line_state.h"
#include "platform/line/serial_standin.h"
#include "platform/screen/local_console.h"
#include "support/platform_reset.h"
#include "support/temp_dir.h"

namespace platform {
namespace {

// A temporary directory for the files, and a socket pair whose one end is the
// handle a BBS would pass.
class Door32FileTest : public ::testing::Test {
 public:
  void SetUp() override {
    int fds[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
    line_fd = fds[0];
    peer = fds[1];
    // A number that is certainly no descriptor of this process.
    closed_fd = dup(line_fd);
    close(closed_fd);
    unsetenv("VANDREL_COM1");
    ResetForTests();
  }
  void TearDown() override {
    driver.Deinitialise(0);
    unsetenv("VANDREL_COM1");
    close(line_fd);
    close(peer);
  }

  std::string Write(const std::string& text) {
    std::string path = dir + "/DOOR32.SYS";
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    EXPECT_GE(fd, 0);
    EXPECT_EQ(write(fd, text.data(), text.size()), static_cast<ssize_t>(text.size()));
    close(fd);
    return path;
  }
  std::string Fd() const { return std::to_string(line_fd); }

  std::string ScreenText() const {
    std::string text;
    for (int row = 1; row <= kRows; ++row)
      for (int column = 1; column <= kColumns; ++column)
        text += static_cast<char>(VideoMemory().At(ScreenColumn(column), ScreenRow(row)).ch);
    return text;
  }

  std::string ReadPeer() const {
    std::string got;
    char buf[256];
    pollfd p{peer, POLLIN, 0};
    while (poll(&p, 1, 2000) > 0) {
      ssize_t n = read(peer, buf, sizeof buf);
      if (n <= 0) break;
      got.append(buf, static_cast<size_t>(n));
      p.revents = 0;
      if (poll(&p, 1, 0) <= 0) break;
    }
    return got;
  }

  SerialStandIn driver;
  platform_test::TempDir scratch{"door32"};
  const std::string dir = scratch.Path();
  int line_fd = -1;
  int peer = -1;
  int closed_fd = -1;
};

TEST_F(Door32FileTest, ReadsTheTypeAndTheHandle) {
  struct Case {
    std::string text;
    bool telnet;
  };
  const Case cases[] = {
      {"2\r\n" + Fd() + "\r\n38400\r\nMy BBS\r\n", true},
      {"1\r\n" + Fd() + "\r\n", false},
      {"2\n" + Fd(), true},                    // bare LF, no end after the handle
      {" 2 \t\r\n  " + Fd() + " \r\n", true},  // blanks around the numbers
      {"+1\r\n" + Fd() + "\r\n\r\n\r\n", false},
  };
  for (const Case& c : cases) {
    Door32Handle handle;
    std::string error;
    ASSERT_TRUE(ReadDoor32File(Write(c.text), handle, error)) << c.text << ": " << error;
    EXPECT_EQ(handle.fd, line_fd) << c.text;
    EXPECT_EQ(handle.telnet, c.telnet) << c.text;
  }
}

TEST_F(Door32FileTest, NoHandleOnACallMeansStandardIo) {
  for (const std::string text :
       {"2\r\n-1\r\n", "1\r\n-1\r\n", "2\r\n0\r\n", "1\n0", " 2 \r\n -1 \r\n19200\r\n"}) {
    Door32Handle handle;
    std::string error;
    ASSERT_TRUE(ReadDoor32File(Write(text), handle, error)) << text << ": " << error;
    EXPECT_TRUE(handle.stdio) << text;
    // The host between the caller and the door speaks the protocol.
    EXPECT_FALSE(handle.telnet) << text;
  }
  Door32Handle handle;
  std::string error;
  ASSERT_TRUE(ReadDoor32File(Write("2\r\n" + Fd() + "\r\n"), handle, error)) << error;
  EXPECT_FALSE(handle.stdio);
}

TEST_F(Door32FileTest, SaysWhyAFileNamesNoLine) {
  struct Case {
    std::string text;
    std::string error;  // after the file's path
  };
  const std::string closed = std::to_string(closed_fd);
  const Case cases[] = {
      {"0\r\n-1\r\n", " is a local call (comm type 0): there is no line"},
      {"0\r\n" + Fd() + "\r\n", " is a local call (comm type 0): there is no line"},
      {"1\r\n-7\r\n", " gives no handle (-7)"},
      {"2\r\n-2\r\n", " gives no handle (-2)"},
      {"2\r\n" + closed + "\r\n",
       ": handle " + closed + " is not an open descriptor of this process"},
      {"2\r\n", ": line 2 is not a handle number"},
      {"2\r\n\r\n", ": line 2 is not a handle number"},
      {"2\r\nsocket\r\n", ": line 2 is not a handle number"},
      {"2\r\n99999999999\r\n", ": line 2 is not a handle number"},
      {"2\r\n3 4\r\n", ": line 2 is not a handle number"},
      {"", ": line 1 is not a comm type (0 local, 1 serial, 2 telnet)"},
      {"3\r\n" + Fd() + "\r\n", ": line 1 is not a comm type (0 local, 1 serial, 2 telnet)"},
      {"-1\r\n" + Fd() + "\r\n", ": line 1 is not a comm type (0 local, 1 serial, 2 telnet)"},
      {"telnet\r\n" + Fd() + "\r\n", ": line 1 is not a comm type (0 local, 1 serial, 2 telnet)"},
      {std::string("2\0\r\n", 4) + Fd(),
       ": line 1 is not a comm type (0 local, 1 serial, 2 telnet)"},
  };
  for (const Case& c : cases) {
    std::string path = Write(c.text);
    Door32Handle handle;
    std::string error;
    EXPECT_FALSE(ReadDoor32File(path, handle, error)) << c.text;
    EXPECT_EQ(error, path + c.error) << c.text;
    EXPECT_EQ(handle.fd, -1) << c.text;
  }
}

TEST_F(Door32FileTest, SaysWhyAFileCannotBeRead) {
  struct Case {
    std::string path;
    std::string error;
  };
  const Case cases[] = {
      {dir + "/missing.sys", "cannot read " + dir + "/missing.sys: No such file or directory"},
      {dir, "cannot read " + dir + ": Is a directory"},
      {dir + "/DOOR32.SYS/x", "cannot read " + dir + "/DOOR32.SYS/x: Not a directory"},
  };
  Write("2\r\n" + Fd() + "\r\n");
  for (const Case& c : cases) {
    Door32Handle handle;
    std::string error;
    EXPECT_FALSE(ReadDoor32File(c.path, handle, error)) << c.path;
    EXPECT_EQ(error, c.error);
  }
}

TEST_F(Door32FileTest, AFifoWithoutWriterDoesNotHoldTheDoorUp) {
  std::string path = dir + "/fifo";
  ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
  Door32Handle handle;
  std::string error;
  EXPECT_FALSE(ReadDoor32File(path, handle, error));
  EXPECT_EQ(error, path + ": line 1 is not a comm type (0 local, 1 serial, 2 telnet)");
}

TEST_F(Door32FileTest, TelnetTypeGivesATelnetLineOnTheHandle) {
  setenv("VANDREL_COM1", ("door32:" + Write("2\r\n" + Fd() + "\r\n")).c_str(), 1);
  ASSERT_EQ(driver.Initialise(0), kFossilSignature) << ScreenText();
  EXPECT_EQ(driver.DriverIdentification(0),
            "Vandrel serial stand-in on door32:" + dir + "/DOOR32.SYS");
  // The telnet server's offers, then 0xFF doubled; a negotiation from the caller is no key.
  driver.Transmit(0, 'a');
  driver.Transmit(0, 0xFF);
  driver.Drain();
  EXPECT_EQ(ReadPeer(),
            "\xff\xfb\x01\xff\xfb\x03"
            "a\xff\xff");
  ASSERT_EQ(write(peer, "\xff\xfb\x01k", 4), 4);
  ASSERT_TRUE(driver.Status(0) & kStatusDataWaiting);
  EXPECT_EQ(driver.Receive(0), 'k');
  driver.Deinitialise(0);
  // The handle is the BBS's: it stays open after the call.
  EXPECT_GE(fcntl(line_fd, F_GETFD), 0);
}

TEST_F(Door32FileTest, SerialTypeGivesThePlainHandle) {
  setenv("VANDREL_COM1", ("door32:" + Write("1\r\n" + Fd() + "\r\n")).c_str(), 1);
  ASSERT_EQ(driver.Initialise(0), kFossilSignature) << ScreenText();
  driver.Transmit(0, 0xFF);
  driver.Drain();
  EXPECT_EQ(ReadPeer(), "\xff");
  ASSERT_EQ(write(peer, "\xff", 1), 1);
  ASSERT_TRUE(driver.Status(0) & kStatusDataWaiting);
  EXPECT_EQ(driver.Receive(0), 0xFF);
}

TEST_F(Door32FileTest, TelnetPrefixAddsTelnetToASerialType) {
  setenv("VANDREL_COM1", ("telnet:door32:" + Write("1\r\n" + Fd() + "\r\n")).c_str(), 1);
  ASSERT_EQ(driver.Initialise(0), kFossilSignature) << ScreenText();
  driver.Transmit(0, 0xFF);
  driver.Drain();
  EXPECT_EQ(ReadPeer(), "\xff\xfb\x01\xff\xfb\x03\xff\xff");
}

TEST_F(Door32FileTest, UnusableFileLeavesNoLineAndSaysWhy) {
  const std::string closed = std::to_string(closed_fd);
  struct Case {
    std::string text;  // empty: no file at all
    std::string message;
  };
  const std::string path = dir + "/DOOR32.SYS";
  const Case cases[] = {
      {"", "VANDREL_COM1: cannot read " + path + ": No such file or directory"},
      {"0\r\n-1\r\n", "VANDREL_COM1: " + path + " is a local call (comm type 0): there is no line"},
      {"2\r\n-3\r\n", "VANDREL_COM1: " + path + " gives no handle (-3)"},
      {"2\r\n" + closed + "\r\n",
       "VANDREL_COM1: " + path + ": handle " + closed + " is not an open descriptor"},
  };
  for (const Case& c : cases) {
    unlink(path.c_str());
    if (!c.text.empty()) Write(c.text);
    setenv("VANDREL_COM1", ("door32:" + path).c_str(), 1);
    EXPECT_EQ(driver.Initialise(0), 0) << c.text;
    EXPECT_TRUE(driver.OpenFailure(0).starts_with(c.message)) << driver.OpenFailure(0);
    EXPECT_EQ(driver.Line(0), nullptr);
    EXPECT_EQ(driver.Status(0), 0);
    EXPECT_EQ(driver.Receive(0), 0);
    EXPECT_EQ(driver.PollFd(), -1);
  }
}

}  // namespace
}  // namespace platform
