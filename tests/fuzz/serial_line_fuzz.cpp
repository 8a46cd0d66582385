// A far end sending anything, then hanging up, on a socket line with and
// without the telnet layer: every byte is read or the line hangs up, and the
// read never blocks once the far end has gone.
#include <sys/socket.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/line/serial_line.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0 || size > 32768) return 0;
  int fds[2];
  if (socketpair(AF_UNIX, SOCK_STREAM, 0, fds) != 0) abort();
  std::string value = std::string(data[0] & 1 ? "telnet:" : "") + "fd:" + std::to_string(fds[0]);
  platform::LineName name;
  std::string error;
  if (!platform::ParseLineName(value.c_str(), name, error)) abort();
  std::unique_ptr<platform::SerialLine> line = platform::SerialLine::Open(name, error);
  if (!line) abort();
  const uint8_t* rest = data + 1;
  size_t left = size - 1;
  if (write(fds[1], rest, left) != static_cast<ssize_t>(left)) abort();
  shutdown(fds[1], SHUT_WR);
  bool telnet = data[0] & 1;
  std::string got;
  for (;;) {
    if (line->DataWaiting()) {
      got.push_back(static_cast<char>(line->ReadByte()));
      if (got.size() > left) abort();  // more out than went in
      continue;
    }
    if (!line->Carrier()) break;
  }
  if (line->ReadByte() != 0) abort();  // hung up: no byte, no wait
  // A plain line hands over every byte the far end sent before it left (an ESC
  // may begin a key sequence, which is dropped).
  std::string sent(reinterpret_cast<const char*>(rest), left);
  if (!telnet && sent.find('\x1b') == std::string::npos && got != sent) abort();
  line.reset();
  close(fds[0]);
  close(fds[1]);
  // The names a sysop may write, parsed whatever they hold.
  std::string text(reinterpret_cast<const char*>(data), size);
  platform::ParseLineName(text.c_str(), name, error);
  return 0;
}
