#pragma once
// The serial driver on Linux: port N serves the line named by VANDREL_COM<N+1>.
// A port whose line cannot be used answers no driver and reports no carrier, so
// a door on it ends through its carrier-lost path instead of talking to nobody.
#include <map>
#include <memory>
#include <string>

#include "platform/line/serial_driver.h"
#include "platform/line/serial_line.h"

namespace platform {

// The driver's identification; an open port adds " on " and the line's name.
inline constexpr const char* kStandInName = "Vandrel serial stand-in";

class SerialStandIn : public SerialDriver {
 public:
  // The process's own stand-in also drains before every wait and puts the tty
  // modes back on every end of the process.
  explicit SerialStandIn(bool processWide = false) : process_wide_(processWide) {}

  uint16_t Initialise(int port) override;
  const char* DriverIdentification(int port) override;
  void Transmit(int port, uint8_t ch) override;
  bool TransmitRoom(int port) override;
  uint16_t Status(int port) override;
  uint8_t Receive(int port) override;
  void Flush(int port) override;
  void Deinitialise(int port) override;
  void Drain() override;
  int PollFd() const override;
  std::string OpenFailure(int port) const override;
  std::vector<int> LineDescriptors(int port) const override;

  // The open line of a port, nullptr when there is none.
  SerialLine* Line(int port);

 private:
  struct Port {
    std::unique_ptr<SerialLine> line;
    std::string identification = kStandInName;
    std::string open_failure;  // why the line could not be used
    bool cleanup_added = false;
  };

  void AddProcessHooks(int port, Port& state);

  std::map<int, Port> ports_;  // nodes never move: identification pointers stay valid
  bool process_wide_;
  bool wait_hook_added_ = false;
};

// The driver in force: the process's stand-in unless a test set another.
SerialDriver& Fossil();
// nullptr puts the stand-in back.
void SetFossil(SerialDriver* driver);

}  // namespace platform
