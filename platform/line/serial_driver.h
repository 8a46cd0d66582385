#pragma once
// The serial driver's functions as the door calls them, port = CommPort - 1.
// On Linux a stand-in serves them over the line named by VANDREL_COM<port+1>.
#include <cstdint>
#include <string>
#include <vector>

namespace platform {

inline constexpr uint16_t kFossilSignature = 0x1954;
inline constexpr uint16_t kStatusDataWaiting = 0x0100;  // AH bit 0
inline constexpr uint16_t kStatusCarrier = 0x0080;      // AL bit 7

class SerialDriver {
 public:
  virtual ~SerialDriver() = default;
  virtual uint16_t Initialise(int port) = 0;  // 04h: kFossilSignature when the line works
  // 1Bh: the driver's NUL-terminated identification text (the record's far pointer).
  virtual const char* DriverIdentification(int port) = 0;
  virtual void Transmit(int port, uint8_t ch) = 0;  // 01h: queued; waits while the queue is full
  // False while the send queue is full, so that a transmit would wait.
  virtual bool TransmitRoom(int) { return true; }
  virtual uint16_t Status(int port) = 0;    // 03h: AH<<8 | AL
  virtual uint8_t Receive(int port) = 0;    // 02h: waits for a byte
  virtual void Flush(int port) = 0;         // 08h: waits until all is sent
  virtual void Deinitialise(int port) = 0;  // 05h
  // Sends what is queued now (before any wait).
  virtual void Drain() = 0;
  // The descriptor to wait on for received bytes, -1 when there is none.
  virtual int PollFd() const = 0;
  // Why the port's line could not be opened ("" when it could, or was never tried),
  // for the operator.
  virtual std::string OpenFailure(int) const { return {}; }
  // The descriptors the port's line uses (the operator's display keeps off them).
  virtual std::vector<int> LineDescriptors(int) const { return {}; }
};

}  // namespace platform
