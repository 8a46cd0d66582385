#include "platform/line/serial_line.h"

#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdint>
#include <cstring>
#include <utility>

#include "platform/line/door32_file.h"
#include "platform/process/clock.h"
#include "platform/process/event_loop.h"
#include "platform/process/process_exit.h"

namespace platform {
namespace {

// What the door has not read yet is capped, so a flooding caller cannot grow it.
constexpr size_t kInputLimit = 64 * 1024;
// A tty's own output queue is looked at this often while the end waits for it.
constexpr int kTtyDrainStepMs = 10;

std::string Reason(int error) {
  return std::strerror(error);
}

bool IsSocket(int fd) {
  struct stat st {};
  return fstat(fd, &st) == 0 && S_ISSOCK(st.st_mode);
}

bool SameTerminal(int a, int b) {
  struct stat sa {
  }, sb{};
  return fstat(a, &sa) == 0 && fstat(b, &sb) == 0 && S_ISCHR(sa.st_mode) && S_ISCHR(sb.st_mode) &&
         sa.st_rdev == sb.st_rdev;
}

bool ParseDescriptor(std::string_view digits, int& fd) {
  if (digits.empty() || digits.size() > 10) return false;
  long long value = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + (c - '0');
  }
  if (value > INT_MAX) return false;
  fd = static_cast<int>(value);
  return true;
}

int ConnectTo(const std::string& host, const std::string& service, std::string& error) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  int rc = getaddrinfo(host.c_str(), service.c_str(), &hints, &found);
  if (rc != 0) {
    error = "cannot resolve " + host + ":" + service + ": " + gai_strerror(rc);
    return -1;
  }
  int last_error = ECONNREFUSED;
  int fd = -1;
  for (addrinfo* ai = found; ai && fd < 0; ai = ai->ai_next) {
    fd = socket(ai->ai_family, ai->ai_socktype | SOCK_CLOEXEC, ai->ai_protocol);
    if (fd < 0) {
      last_error = errno;
      continue;
    }
    if (connect(fd, ai->ai_addr, ai->ai_addrlen) < 0) {
      last_error = errno;
      close(fd);
      fd = -1;
    }
  }
  freeaddrinfo(found);
  if (fd < 0) error = "cannot connect to " + host + ":" + service + ": " + Reason(last_error);
  return fd;
}

}  // namespace

bool ParseLineName(const char* value, LineName& name, std::string& error) {
  name = LineName{};
  std::string_view rest = value ? value : "";
  if (rest.empty()) {
    name.text = "stdio";
    return true;
  }
  name.text = rest;
  if (rest.starts_with("telnet:")) {
    name.telnet = true;
    rest.remove_prefix(7);
  }
  if (rest == "stdio") {
    name.kind = LineName::kStdio;
  } else if (rest.starts_with("fd:")) {
    name.kind = LineName::kDescriptor;
    if (!ParseDescriptor(rest.substr(3), name.fd)) {
      error = "bad descriptor number in " + name.text;
      return false;
    }
  } else if (rest.starts_with("connect:")) {
    name.kind = LineName::kConnect;
    rest.remove_prefix(8);
    size_t colon = rest.rfind(':');
    if (colon == std::string_view::npos || colon == 0 || colon + 1 == rest.size()) {
      error = "expected connect:HOST:PORT in " + name.text;
      return false;
    }
    std::string_view host = rest.substr(0, colon);
    if (host.size() > 2 && host.front() == '[' && host.back() == ']')
      host = host.substr(1, host.size() - 2);
    name.host = host;
    name.service = rest.substr(colon + 1);
  } else if (rest.starts_with("door32:")) {
    name.kind = LineName::kDoor32;
    name.path = rest.substr(7);
    if (name.path.empty()) {
      error = "no file named in " + name.text;
      return false;
    }
  } else if (rest.empty()) {
    error = "no line named in " + name.text;
    return false;
  } else {
    name.kind = LineName::kDevice;
    name.path = rest;
  }
  return true;
}

std::unique_ptr<SerialLine> SerialLine::Open(const LineName& name, std::string& error) {
  LineName resolved = name;
  if (name.kind == LineName::kDoor32) {
    // The file is read at every open: the BBS writes a new handle for each call.
    Door32Handle handle;
    if (!ReadDoor32File(name.path, handle, error)) return nullptr;
    resolved.kind = handle.stdio ? LineName::kStdio : LineName::kDescriptor;
    resolved.fd = handle.fd;
    resolved.telnet = name.telnet || handle.telnet;
  }
  std::unique_ptr<SerialLine> line(new SerialLine());
  if (!line->OpenAndSetUp(resolved, error)) return nullptr;
  return line;
}

SerialLine::~SerialLine() {
  if (!source_name_.empty()) RemoveWaitSource(source_name_);
  RestoreModes();
  if (owns_send_fd_) close(send_fd_);
  if (owns_fd_ && read_fd_ >= 0) close(read_fd_);
}

bool SerialLine::OpenAndSetUp(const LineName& name, std::string& error) {
  switch (name.kind) {
    case LineName::kStdio:
      if (fcntl(0, F_GETFL) < 0 || fcntl(1, F_GETFL) < 0) {
        error = "cannot use stdio: " + Reason(errno);
        return false;
      }
      read_fd_ = 0;
      write_fd_ = 1;
      break;
    case LineName::kDoor32:  // already resolved to its descriptor by Open
    case LineName::kDescriptor: {
      int flags = fcntl(name.fd, F_GETFL);
      std::string label = "descriptor " + std::to_string(name.fd);
      if (flags < 0) {
        error = "cannot use " + label + ": " + Reason(errno);
        return false;
      }
      if ((flags & O_ACCMODE) != O_RDWR) {
        error = "cannot use " + label + ": not open for reading and writing";
        return false;
      }
      read_fd_ = write_fd_ = name.fd;
      break;
    }
    case LineName::kConnect:
      read_fd_ = write_fd_ = ConnectTo(name.host, name.service, error);
      if (read_fd_ < 0) return false;
      owns_fd_ = true;
      break;
    case LineName::kDevice: {
      // Non-blocking so that opening does not wait for a carrier.
      int fd = open(name.path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
      if (fd < 0) {
        error = "cannot open " + name.path + ": " + Reason(errno);
        return false;
      }
      read_fd_ = write_fd_ = fd;
      owns_fd_ = true;
      if (!isatty(fd)) {
        error = "cannot use " + name.path + ": not a terminal";
        return false;
      }
      // Left non-blocking (the descriptor is ours alone): a look for input is one
      // read, and a full line makes a write wait in poll, never in write.
      read_nonblocking_ = true;
      break;
    }
  }
  read_socket_ = IsSocket(read_fd_);
  if (read_socket_) read_nonblocking_ = true;  // each receive says MSG_DONTWAIT
  write_socket_ = IsSocket(write_fd_);
  write_tty_ = isatty(write_fd_);
  if (isatty(read_fd_)) {
    if (!EnterRawMode(read_fd_, name.text, error)) return false;
    int bits = 0;
    watch_dcd_ = ioctl(read_fd_, TIOCMGET, &bits) == 0 && !(saved_modes_[0].mode.c_cflag & CLOCAL);
  }
  if (write_tty_ && write_fd_ != read_fd_ && !SameTerminal(read_fd_, write_fd_) &&
      !EnterRawMode(write_fd_, name.text, error))
    return false;
  if (name.telnet) {
    telnet_ = std::make_unique<TelnetFilter>();
    telnet_->Start();
    out_ += telnet_->TakeReplies();
  }
  OpenSendDescriptor();
  AddToLoop();
  return true;
}

bool SerialLine::EnterRawMode(int fd, const std::string& label, std::string& error) {
  termios mode{};
  if (tcgetattr(fd, &mode) < 0) {
    error = "cannot read the terminal modes of " + label + ": " + Reason(errno);
    return false;
  }
  saved_modes_.push_back({fd, mode});
  // cfmakeraw keeps the speed and the host's CLOCAL and HUPCL.
  termios raw = mode;
  cfmakeraw(&raw);
  raw.c_cflag |= CREAD;
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  if (tcsetattr(fd, TCSANOW, &raw) < 0) {
    error = "cannot set raw mode on " + label + ": " + Reason(errno);
    return false;
  }
  return true;
}

void SerialLine::RestoreModes() {
  // TCSANOW: a stalled line must not hold up the end of the process.
  for (auto it = saved_modes_.rbegin(); it != saved_modes_.rend(); ++it)
    tcsetattr(it->fd, TCSANOW, &it->mode);
  saved_modes_.clear();
}

std::vector<int> SerialLine::Descriptors() const {
  std::vector<int> fds{read_fd_};
  if (write_fd_ != read_fd_) fds.push_back(write_fd_);
  return fds;
}

void SerialLine::Queue(uint8_t ch) {
  // A full queue is waited on in the loop, where signals still end the process;
  // the door asks RoomToSend first, so that its deadlines run meanwhile.
  while (!CheckSignalledHangup() && Pending() >= kSendQueueLimit)
    WaitOnce(kNoTimeLimit, WaitFor::kPause);
  if (hung_up_) return;
  if (telnet_)
    telnet_->Send(&ch, 1, out_);
  else
    out_.push_back(static_cast<char>(ch));
  if (Pending() >= kDrainAtBytes && !send_blocked_) Drain();
}

void SerialLine::Drain() {
  bool sent = false;
  while (Pending() > 0 && !CheckSignalledHangup()) {
    ssize_t n = WriteSome(out_.data() + out_pos_, Pending());
    if (n > 0) {
      out_pos_ += static_cast<size_t>(n);
      send_blocked_ = false;
      sent = true;
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      send_blocked_ = true;  // the loop wakes when the line takes more
      break;
    } else {
      HangUp();  // EPIPE, ECONNRESET, EIO, or a line that takes nothing
    }
  }
  // The woken reader (the caller's client, a relay such as sshd) often shares
  // this CPU: it takes the answer now, not once the door has gone on to its
  // screens and its next wait.
  if (sent) TheClock().Yield();
  if (out_pos_ == out_.size()) {
    out_.clear();
    out_pos_ = 0;
  } else if (out_pos_ >= out_.size() / 2) {
    out_.erase(0, out_pos_);
    out_pos_ = 0;
  }
}

ssize_t SerialLine::WriteSome(const char* data, size_t size) {
  ++write_calls_;
  if (write_socket_) return send(write_fd_, data, size, MSG_NOSIGNAL | MSG_DONTWAIT);
  if (send_fd_ >= 0) return write(send_fd_, data, size);
  // A description shared with the host that could not be opened apart: made
  // non-blocking for this write only.
  int flags = fcntl(write_fd_, F_GETFL);
  bool toggled =
      flags >= 0 && !(flags & O_NONBLOCK) && fcntl(write_fd_, F_SETFL, flags | O_NONBLOCK) == 0;
  ssize_t n = write(write_fd_, data, size);
  int saved = errno;
  if (toggled) fcntl(write_fd_, F_SETFL, flags);
  errno = saved;
  return n;
}

void SerialLine::OpenSendDescriptor() {
  if (write_socket_) return;  // every send says MSG_DONTWAIT
  int flags = fcntl(write_fd_, F_GETFL);
  if (flags >= 0 && (flags & O_NONBLOCK)) {
    send_fd_ = write_fd_;
    return;
  }
  // A pipe or a terminal handed over by the host is opened again, as a file
  // description of our own that may be non-blocking without the host seeing it.
  // A plain file never blocks (and a second open would lose its append mode).
  struct stat st {};
  if (fstat(write_fd_, &st) != 0) return;
  if (!S_ISFIFO(st.st_mode) && !S_ISCHR(st.st_mode)) {
    send_fd_ = write_fd_;
    return;
  }
  std::string path = "/proc/self/fd/" + std::to_string(write_fd_);
  int fd = open(path.c_str(), O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return;
  send_fd_ = fd;
  owns_send_fd_ = true;
}

void SerialLine::AddToLoop() {
  // Short enough to be copied without an allocation at every wait.
  static uint64_t lines_opened = 0;
  source_name_ = "line " + std::to_string(++lines_opened);
  SetWaitSource(
      source_name_,
      {.descriptors =
           [this](pollfd* fds, int room, WaitFor purpose) {
             next_look_answered_ = false;  // a wait lets time pass: the next look reads
             int n = 0;
             if ((purpose == WaitFor::kInput || awaiting_byte_) && PollFd() >= 0 && n < room)
               fds[n++] = pollfd{read_fd_, POLLIN, 0};
             if (!hung_up_ && Pending() > 0 && n < room)
               fds[n++] = pollfd{send_fd_ >= 0 ? send_fd_ : write_fd_, POLLOUT, 0};
             return n;
           },
       .ready =
           [this](const pollfd* fds, int count) {
             for (int i = 0; i < count; ++i) {
               // Woken by another source: this wait has just looked at the line.
               if ((fds[i].events & POLLIN) && !fds[i].revents) next_look_answered_ = true;
               if (!(fds[i].events & POLLOUT) || !fds[i].revents) continue;
               send_blocked_ = false;
               Drain();
             }
           },
       // Bytes a status call already read would not wake the wait.
       .due_in =
           [this](WaitFor purpose) {
             if (purpose != WaitFor::kInput && !awaiting_byte_) return kNoTimeLimit;
             if (purpose == WaitFor::kInput && Buffered()) return Milliseconds(0);
             return PendingTimeout();  // a held ESC becomes a key at its time
           }});
}

void SerialLine::DrainBeforeEnd(int quietMs) {
  if (hung_up_ || Pending() == 0) return;
  using Steady = std::chrono::steady_clock;
  Steady::time_point last_taken = Steady::now();
  while (Pending() > 0 && !hung_up_) {
    ssize_t n = WriteSome(out_.data() + out_pos_, Pending());
    if (n > 0) {
      out_pos_ += static_cast<size_t>(n);
      last_taken = Steady::now();
      continue;
    }
    if (n < 0 && errno != EINTR && errno != EAGAIN && errno != EWOULDBLOCK) {
      HangUp();
      break;
    }
    auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(Steady::now() - last_taken);
    int left = quietMs - static_cast<int>(waited.count());
    if (left <= 0) break;  // the caller took nothing for quietMs
    // The process is ending: the event loop has had its last wait.
    pollfd p{send_fd_ >= 0 ? send_fd_ : write_fd_, POLLOUT, 0};
    ::poll(&p, 1, left);
  }
  out_.clear();
  out_pos_ = 0;
}

void SerialLine::WaitAllSent() {
  // The flush at the end of a call, in the loop: a caller who stopped reading
  // must not hold it, and a signal still ends it.
  Clock& clock = TheClock();
  int64_t last_taken = clock.MonotonicMs();
  size_t pending = Pending();
  for (Drain(); Pending() > 0 && !CheckSignalledHangup(); Drain()) {
    int64_t now = clock.MonotonicMs();
    if (Pending() < pending) {
      pending = Pending();
      last_taken = now;
    }
    int64_t left = kEndDrainQuietMs - (now - last_taken);
    if (left <= 0) break;
    WaitOnce(Milliseconds(static_cast<int>(left)), WaitFor::kPause);
  }
  if (Pending() > 0) {
    out_.clear();  // the caller took nothing for kEndDrainQuietMs
    out_pos_ = 0;
    return;
  }
  if (!write_tty_ || hung_up_) return;
  // Until the tty has put the bytes on the wire, as long as it goes on doing so.
  int fd = send_fd_ >= 0 ? send_fd_ : write_fd_;
  int queued = 0;
  int last_queued = INT_MAX;
  last_taken = clock.MonotonicMs();
  while (!CheckSignalledHangup() && ioctl(fd, TIOCOUTQ, &queued) == 0 && queued > 0) {
    int64_t now = clock.MonotonicMs();
    if (queued < last_queued) {
      last_queued = queued;
      last_taken = now;
    }
    int64_t left = kEndDrainQuietMs - (now - last_taken);
    if (left <= 0) break;
    WaitOnce(Milliseconds(static_cast<int>(std::min<int64_t>(left, kTtyDrainStepMs))),
             WaitFor::kPause);
  }
}

void SerialLine::ReadWhatIsThere() {
  if (CheckSignalledHangup() || input_ended_ || in_.size() - in_pos_ >= kInputLimit) return;
  // Where a read cannot block, the look is the read itself: one call a key.
  if (!read_nonblocking_) {
    pollfd p{read_fd_, POLLIN | POLLRDHUP, 0};
    int r = ::poll(&p, 1, 0);
    if (r <= 0) {
      CheckSignalledHangup();
      return;
    }
    if (!(p.revents & POLLIN)) {
      if (p.revents & (POLLERR | POLLNVAL))
        HangUp();
      else if (p.revents & (POLLHUP | POLLRDHUP))
        EndOfInput();
      return;
    }
  }
  uint8_t buf[4096];
  ++read_calls_;
  ssize_t n = read_socket_ ? recv(read_fd_, buf, sizeof buf, MSG_DONTWAIT)
                           : read(read_fd_, buf, sizeof buf);
  next_look_answered_ = false;
  if (n > 0) {
    BufferReceived(buf, static_cast<size_t>(n));
    // Only a read that brought keys: after one that brought none (a negotiation,
    // a dropped cursor key) the next look is a look of its own.
    next_look_answered_ = static_cast<size_t>(n) < sizeof buf && Buffered();
  } else if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) {
    EndOfInput();
  } else {
    CheckSignalledHangup();
  }
}

void SerialLine::DropReadBytes() {
  // What the door took is let go: the buffer holds the unread bytes and a
  // bounded run of taken ones, however long a caller floods.
  if (in_pos_ == in_.size()) {
    in_.clear();
    in_pos_ = 0;
  } else if (in_pos_ >= kInputLimit / 4) {
    in_.erase(0, in_pos_);
    in_pos_ = 0;
  }
}

void SerialLine::BufferReceived(const uint8_t* data, size_t size) {
  DropReadBytes();
  std::string_view received(reinterpret_cast<const char*>(data), size);
  if (telnet_) {
    decoded_.clear();
    telnet_->Receive(data, size, decoded_);
    std::string replies = telnet_->TakeReplies();
    // Sent at the next drain, before any wait; a client that negotiates on and
    // on while reading nothing gets no more answers than the queue holds.
    if (Pending() + replies.size() <= kSendQueueLimit) out_ += replies;
    received = decoded_;
  }
  keys_.Push(received, TheClock().MonotonicMs(), in_);
}

void SerialLine::ReleaseHeldKeys() {
  if (keys_.PendingTimeout(TheClock().MonotonicMs()) != Milliseconds(0)) return;
  DropReadBytes();
  keys_.Release(TheClock().MonotonicMs(), in_);
}

Milliseconds SerialLine::PendingTimeout() const {
  return hung_up_ ? kNoTimeLimit : keys_.PendingTimeout(TheClock().MonotonicMs());
}

bool SerialLine::DataWaiting() {
  Drain();
  ReleaseHeldKeys();
  // Bytes already here answer the look: a read is made only when none are. The
  // look right after a read that emptied the line (the status a door asks once
  // it took the key), or after a wait another source ended, is answered by that
  // read or that wait, once: the next look reads again.
  if (!Buffered() && !std::exchange(next_look_answered_, false)) ReadWhatIsThere();
  return Buffered();
}

uint8_t SerialLine::ReadByte() {
  Drain();
  awaiting_byte_ = true;
  for (;;) {
    ReleaseHeldKeys();
    if (!Buffered()) ReadWhatIsThere();  // the status that said "waiting" has read the byte already
    if (Buffered()) break;
    if (input_ended_) HangUp();
    if (hung_up_) break;
    // This line's descriptor and a held ESC's time are in the wait.
    WaitOnce(kNoTimeLimit, WaitFor::kPause);
  }
  awaiting_byte_ = false;
  if (in_pos_ == in_.size()) return 0;
  read_since_status_ = true;
  return static_cast<uint8_t>(in_[in_pos_++]);
}

bool SerialLine::Carrier() {
  if (CheckSignalledHangup()) return false;
  // The carrier falls right behind the far end's last byte: a status that
  // follows the read of that byte still shows it, so the key counts.
  if (input_ended_ && !Buffered() && !read_since_status_) HangUp();
  read_since_status_ = false;
  if (hung_up_) return false;
  int bits = 0;
  if (watch_dcd_ && ioctl(read_fd_, TIOCMGET, &bits) == 0 && !(bits & TIOCM_CAR)) HangUp();
  return !hung_up_;
}

int SerialLine::PollFd() const {
  return hung_up_ || input_ended_ || HangupReceived() ? -1 : read_fd_;
}

void SerialLine::HangUp() {
  hung_up_ = true;
  out_.clear();
  out_pos_ = 0;
}

void SerialLine::EndOfInput() {
  keys_.Flush(in_);  // nothing can complete a held sequence now
  if (Buffered() || read_since_status_)
    input_ended_ = true;
  else
    HangUp();
}

bool SerialLine::CheckSignalledHangup() {
  // The operator's terminal closing is not the caller's line hanging up: the local
  // screen goes headless and the call goes on.
  if (!hung_up_ && LineHangupReceived()) HangUp();
  return hung_up_;
}

}  // namespace platform
