#include "platform/line/door32_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <string_view>

#include "platform/process/retry.h"

namespace platform {
namespace {

constexpr int kCommLocal = 0;
constexpr int kCommTelnet = 2;
constexpr int kNoHandle = -1;

// Only the first two lines matter, and they are short.
constexpr size_t kLinesRead = 2;
constexpr size_t kReadLimit = 1024;

std::string_view Trimmed(std::string_view text) {
  const char* blanks = " \t\r";
  size_t first = text.find_first_not_of(blanks);
  if (first == std::string_view::npos) return {};
  size_t last = text.find_last_not_of(blanks);
  return text.substr(first, last - first + 1);
}

bool ParseNumber(std::string_view text, int& value) {
  text = Trimmed(text);
  bool negative = !text.empty() && text.front() == '-';
  if (!text.empty() && (text.front() == '-' || text.front() == '+')) text.remove_prefix(1);
  if (text.empty() || text.size() > 10) return false;
  long long number = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    number = number * 10 + (c - '0');
  }
  if (negative) number = -number;
  if (number < INT_MIN || number > INT_MAX) return false;
  value = static_cast<int>(number);
  return true;
}

bool ReadLines(const std::string& path, std::string (&lines)[kLinesRead], std::string& error) {
  // Non-blocking: a FIFO named by mistake must not hold up the call.
  int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    error = "cannot read " + path + ": " + std::strerror(errno);
    return false;
  }
  char buf[kReadLimit];
  ssize_t n = RetryOnEintr([&] { return read(fd, buf, sizeof buf); });
  int read_error = errno;
  close(fd);
  if (n < 0 && read_error != EAGAIN) {
    error = "cannot read " + path + ": " + std::strerror(read_error);
    return false;
  }
  std::string_view text(buf, n > 0 ? static_cast<size_t>(n) : 0);
  for (std::string& line : lines) {
    size_t end = text.find('\n');
    line = text.substr(0, end);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
  }
  return true;
}

}  // namespace

bool ReadDoor32File(const std::string& path, Door32Handle& handle, std::string& error) {
  handle = Door32Handle{};
  std::string lines[kLinesRead];
  if (!ReadLines(path, lines, error)) return false;
  int type = 0;
  if (!ParseNumber(lines[0], type) || type < kCommLocal || type > kCommTelnet) {
    error = path + ": line 1 is not a comm type (0 local, 1 serial, 2 telnet)";
    return false;
  }
  if (type == kCommLocal) {
    error = path + " is a local call (comm type 0): there is no line";
    return false;
  }
  int fd = -1;
  if (!ParseNumber(lines[1], fd)) {
    error = path + ": line 2 is not a handle number";
    return false;
  }
  // Hosts that start the door on standard I/O still write the file, with no
  // handle in it: the caller is on stdio, and the host speaks telnet itself.
  if (fd == kNoHandle || fd == 0) {
    handle.stdio = true;
    return true;
  }
  if (fd < 0) {
    error = path + " gives no handle (" + std::to_string(fd) + ")";
    return false;
  }
  if (fcntl(fd, F_GETFD) < 0) {
    error = path + ": handle " + std::to_string(fd) + " is not an open descriptor of this process";
    return false;
  }
  handle.fd = fd;
  handle.telnet = type == kCommTelnet;
  return true;
}

}  // namespace platform
