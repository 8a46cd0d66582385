#pragma once
// One caller's line as a serial driver's port sees it: named by the value of a
// VANDREL_COM<n> variable, opened, and driven with a send queue, a receive
// buffer and a carrier.
//
// Data model: bytes to send wait in `out_` (at most kSendQueueLimit) until a
// drain writes them in order, in as few writes as the descriptor takes; no
// write ever blocks, the event loop wakes when the line takes more. Received
// bytes (after the telnet layer, where there is one, and the key filter) wait
// in `in_`. A hang-up is sticky: from then on the carrier reads clear, output
// is dropped and there is nothing to poll.
#include <termios.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/line/line_key_filter.h"
#include "platform/line/telnet_filter.h"

namespace platform {

struct LineName {
  enum Kind { kStdio, kDescriptor, kConnect, kDevice, kDoor32 };
  Kind kind = kStdio;
  bool telnet = false;
  int fd = -1;          // kDescriptor
  std::string host;     // kConnect
  std::string service;  // kConnect: the port
  std::string path;     // kDevice; kDoor32: the file that names the handle
  std::string text;     // as written, e.g. "telnet:fd:3"; "stdio" when unset
};

// Reads a VANDREL_COM value (nullptr or empty: stdio). False, with the reason,
// for a value that names no line.
bool ParseLineName(const char* value, LineName& name, std::string& error);

// Queued output is written out once it reaches this size.
inline constexpr size_t kDrainAtBytes = 4096;
// What the line has not taken yet, at most: past it a sender waits in the loop.
inline constexpr size_t kSendQueueLimit = 64 * 1024;
// At the end, a caller who takes nothing for this long gets nothing more.
inline constexpr int kEndDrainQuietMs = 500;

class SerialLine {
 public:
  // Opens the line; a tty goes into raw mode. nullptr, with the reason, when it
  // cannot be used.
  static std::unique_ptr<SerialLine> Open(const LineName& name, std::string& error);
  // Puts the tty modes back and closes what Open opened.
  ~SerialLine();
  SerialLine(const SerialLine&) = delete;
  SerialLine& operator=(const SerialLine&) = delete;

  // Queues a byte; with kSendQueueLimit bytes waiting, first waits in the loop
  // until the line takes some.
  void Queue(uint8_t ch);
  // True while a byte can be queued without waiting.
  bool RoomToSend() const { return hung_up_ || Pending() < kSendQueueLimit; }
  // Writes what the descriptor takes now, in order; never waits.
  void Drain();
  // Waits in the loop while the line takes the queue, until kEndDrainQuietMs
  // pass without progress (then the rest is dropped), and the same for a tty's
  // own output queue.
  void WaitAllSent();
  // The last drain, at the end of the process: signals already seen do not stop
  // it, and it gives up once the far end has taken nothing for quietMs.
  void DrainBeforeEnd(int quietMs);
  // Reads what has arrived without waiting; true when a byte is buffered.
  bool DataWaiting();
  // True when received bytes wait in the buffer (no read is made).
  bool Buffered() const { return in_pos_ < in_.size(); }
  // Waits for a byte; 0 once the line has hung up with nothing left.
  uint8_t ReadByte();
  // Milliseconds until a held ESC is handed on as a key, -1 when none is held.
  Milliseconds PendingTimeout() const;
  bool Carrier();
  // The descriptor received bytes arrive on; -1 after a hang-up.
  int PollFd() const;
  void RestoreModes();

  // Every descriptor the line uses (the display keeps off a tty among them).
  std::vector<int> Descriptors() const;
  // Write calls made on the line so far.
  uint64_t WriteCalls() const { return write_calls_; }
  // Bytes waiting to be sent.
  size_t QueuedBytes() const { return Pending(); }
  // Bytes the receive buffer holds, those already taken included.
  size_t ReceiveBufferBytes() const { return in_.size(); }
  // Read calls made on the line so far.
  uint64_t ReadCalls() const { return read_calls_; }

 private:
  struct SavedMode {
    int fd;
    termios mode;
  };

  SerialLine() = default;
  // Opens the named line and sets up its modes, telnet layer and loop entry.
  bool OpenAndSetUp(const LineName& name, std::string& error);
  bool EnterRawMode(int fd, const std::string& label, std::string& error);
  // Reads once what is there, without waiting.
  void ReadWhatIsThere();
  // Received bytes through the telnet layer and the key filter into `in_`.
  void BufferReceived(const uint8_t* data, size_t size);
  // Forgets the bytes already read, so the buffer does not grow.
  void DropReadBytes();
  // A held ESC whose wait is over becomes a received byte.
  void ReleaseHeldKeys();
  size_t Pending() const { return out_.size() - out_pos_; }
  ssize_t WriteSome(const char* data, size_t size);
  void OpenSendDescriptor();
  // Registers the line with the event loop: its input, and its queue while the
  // descriptor is full.
  void AddToLoop();
  void HangUp();
  // The far end is gone; what it sent before is still read first.
  void EndOfInput();
  bool CheckSignalledHangup();

  int read_fd_ = -1;
  int write_fd_ = -1;
  bool owns_fd_ = false;  // opened here (device, connection), so closed here
  bool read_socket_ = false;
  bool read_nonblocking_ = false;  // a read never waits (a socket, or our own tty)
  bool write_socket_ = false;
  bool write_tty_ = false;
  int send_fd_ = -1;  // non-blocking: write_fd_ itself, or our own open of its file
  bool owns_send_fd_ = false;
  bool send_blocked_ = false;   // the last write found the descriptor full
  bool awaiting_byte_ = false;  // a receive waits: the input is in every wait
  std::string source_name_;
  bool watch_dcd_ = false;  // the tty has modem lines and the host left CLOCAL off
  bool hung_up_ = false;
  bool input_ended_ = false;        // EOF or a read error seen, bytes still buffered
  bool read_since_status_ = false;  // a byte was taken since the last Carrier()
  // The last read brought keys and emptied the descriptor, or the last wait found
  // it quiet, and no wait has come since: the first look to find the buffer empty
  // needs no call of its own.
  bool next_look_answered_ = false;
  std::vector<SavedMode> saved_modes_;
  std::unique_ptr<TelnetFilter> telnet_;
  LineKeyFilter keys_;   // cursor and function keys are dropped here
  std::string decoded_;  // one read after the telnet layer
  std::string out_;
  size_t out_pos_ = 0;
  std::string in_;
  size_t in_pos_ = 0;
  uint64_t write_calls_ = 0;
  uint64_t read_calls_ = 0;
};

}  // namespace platform
