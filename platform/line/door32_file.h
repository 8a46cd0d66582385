#pragma once
// A BBS that hands its doors the caller's socket writes the handle of each
// call into a small DOOR32.SYS-style file: line 1 the comm type (0 local,
// 1 serial, 2 telnet), line 2 the handle, an inherited descriptor.
#include <string>

namespace platform {

struct Door32Handle {
  int fd = -1;
  bool telnet = false;  // comm type 2 on a handle: the line carries the telnet protocol
  // Handle -1 or 0 on a serial or telnet call: the host started the door with
  // the caller on standard input and output, and decodes the protocol itself.
  bool stdio = false;
};

// Reads the file at path; false, with a reason for the operator, when it names
// no usable line (missing or unreadable file, a local call, a negative handle
// other than -1, or a handle that is not an open descriptor of this process).
bool ReadDoor32File(const std::string& path, Door32Handle& handle, std::string& error);

}  // namespace platform
