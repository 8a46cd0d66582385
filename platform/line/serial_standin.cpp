#include "platform/line/serial_standin.h"

#include <cstdlib>

#include "platform/line/line_state.h"
#include "platform/process/event_loop.h"
#include "platform/process/process_exit.h"

namespace platform {

SerialDriver& Fossil() {
  LineState& line = TheLine();
  return line.in_force ? *line.in_force : line.stand_in;
}
void SetFossil(SerialDriver* driver) {
  TheLine().in_force = driver;
}

uint16_t SerialStandIn::Initialise(int port) {
  if (port < 0) return 0;
  Port& state = ports_[port];
  if (state.line) return kFossilSignature;
  std::string variable = "VANDREL_COM" + std::to_string(port + 1);
  LineName name;
  std::string error;
  if (!ParseLineName(std::getenv(variable.c_str()), name, error) ||
      !(state.line = SerialLine::Open(name, error))) {
    state.open_failure = variable + ": " + error;
    return 0;
  }
  state.identification = std::string(kStandInName) + " on " + name.text;
  if (process_wide_) AddProcessHooks(port, state);
  return kFossilSignature;
}

void SerialStandIn::AddProcessHooks(int port, Port& state) {
  if (!wait_hook_added_) {
    wait_hook_added_ = true;
    SetBeforeWaitStep(BeforeWaitStep::kDrainLine, [this] { Drain(); });
  }
  if (!state.cleanup_added) {
    state.cleanup_added = true;
    AddCleanup([this, port] {
      if (SerialLine* line = Line(port)) {
        // What the caller was shown before the end (a fatal error, a signal) reaches him.
        line->DrainBeforeEnd(kEndDrainQuietMs);
        line->RestoreModes();
      }
    });
  }
}

SerialLine* SerialStandIn::Line(int port) {
  auto it = ports_.find(port);
  return it == ports_.end() ? nullptr : it->second.line.get();
}

std::vector<int> SerialStandIn::LineDescriptors(int port) const {
  auto it = ports_.find(port);
  return it == ports_.end() || !it->second.line ? std::vector<int>{}
                                                : it->second.line->Descriptors();
}

std::string SerialStandIn::OpenFailure(int port) const {
  auto it = ports_.find(port);
  return it == ports_.end() || it->second.line ? std::string() : it->second.open_failure;
}

const char* SerialStandIn::DriverIdentification(int port) {
  if (port < 0) return kStandInName;
  return ports_[port].identification.c_str();
}

void SerialStandIn::Transmit(int port, uint8_t ch) {
  if (SerialLine* line = Line(port)) line->Queue(ch);
}

bool SerialStandIn::TransmitRoom(int port) {
  SerialLine* line = Line(port);
  return !line || line->RoomToSend();
}

uint16_t SerialStandIn::Status(int port) {
  SerialLine* line = Line(port);
  if (!line) return 0;
  uint16_t status = 0;
  if (line->DataWaiting()) status |= kStatusDataWaiting;
  if (line->Carrier()) status |= kStatusCarrier;
  return status;
}

uint8_t SerialStandIn::Receive(int port) {
  SerialLine* line = Line(port);
  return line ? line->ReadByte() : 0;
}

void SerialStandIn::Flush(int port) {
  if (SerialLine* line = Line(port)) line->WaitAllSent();
}

void SerialStandIn::Deinitialise(int port) {
  auto it = ports_.find(port);
  if (it == ports_.end() || !it->second.line) return;
  it->second.line->Drain();
  it->second.line.reset();  // modes back, own descriptors closed
}

void SerialStandIn::Drain() {
  for (auto& [port, state] : ports_)
    if (state.line) state.line->Drain();
}

int SerialStandIn::PollFd() const {
  for (const auto& [port, state] : ports_)
    if (state.line && state.line->PollFd() >= 0) return state.line->PollFd();
  return -1;
}

}  // namespace platform
