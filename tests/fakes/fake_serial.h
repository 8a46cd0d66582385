#pragma once
// A serial driver that records every call in order, answers from a script (the
// initialise answer, the identification, received bytes due at moments of the fake
// clock) and has a carrier the test switches off.
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "fakes/fake_clock.h"
#include "platform/line/serial_driver.h"

namespace fakes {

struct SerialCall {
  enum Op {
    kInitialise,
    kIdentification,
    kTransmit,
    kStatus,
    kReceive,
    kFlush,
    kDeinitialise,
    kDrain
  };
  Op op;
  int port;
  uint8_t value;  // the byte sent or received
};

class FakeSerial : public platform::SerialDriver {
 public:
  explicit FakeSerial(FakeClock& clock) : clock_(clock) {
    // A lost carrier wakes a wait, as a hang-up does a real line's poll.
    clock_.AddInputSource([this]() -> std::optional<int64_t> {
      std::optional<int64_t> due;
      if (carrier_lost_at_ && *carrier_lost_at_ > clock_.MonotonicMs()) due = carrier_lost_at_;
      if (!received_.empty() && (!due || received_.front().at_ms < *due))
        due = received_.front().at_ms;
      return due;
    });
  }

  // Bytes the caller sends at atMs (monotonic milliseconds).
  void Send(const std::string& bytes, int64_t atMs = 0) {
    for (char c : bytes) received_.push_back({static_cast<uint8_t>(c), atMs});
  }
  // The carrier drops at atMs.
  void DropCarrierAt(int64_t atMs) { carrier_lost_at_ = atMs; }
  bool Carrier() const { return !carrier_lost_at_ || clock_.MonotonicMs() < *carrier_lost_at_; }

  // Every byte transmitted, in order.
  std::string Sent() const {
    std::string sent;
    for (const SerialCall& call : calls)
      if (call.op == SerialCall::kTransmit) sent += static_cast<char>(call.value);
    return sent;
  }
  // The calls but transmit, status and drain, as "Initialise(0) Identification(0) ...".
  std::string Trace() const {
    static const char* names[] = {"Initialise", "Identification", "Transmit",     "Status",
                                  "Receive",    "Flush",          "Deinitialise", "Drain"};
    std::string trace;
    for (const SerialCall& call : calls) {
      if (call.op == SerialCall::kTransmit || call.op == SerialCall::kStatus ||
          call.op == SerialCall::kDrain)
        continue;
      if (!trace.empty()) trace += ' ';
      trace += std::string(names[call.op]) + "(" + std::to_string(call.port) + ")";
    }
    return trace;
  }
  // Calls that reach the driver (a queue drain before a wait is the stand-in's own).
  size_t DriverCalls() const {
    size_t n = 0;
    for (const SerialCall& call : calls) n += call.op != SerialCall::kDrain;
    return n;
  }

  uint16_t Initialise(int port) override {
    Record(SerialCall::kInitialise, port);
    if (on_initialise) on_initialise();
    return initialise_answer;
  }
  const char* DriverIdentification(int port) override {
    Record(SerialCall::kIdentification, port);
    return identification.c_str();
  }
  void Transmit(int port, uint8_t ch) override {
    Record(SerialCall::kTransmit, port, ch);
    if (on_transmit) on_transmit(ch);
  }
  uint16_t Status(int port) override {
    Record(SerialCall::kStatus, port);
    uint16_t status = 0;
    if (!received_.empty() && received_.front().at_ms <= clock_.MonotonicMs())
      status |= platform::kStatusDataWaiting;
    if (Carrier()) status |= platform::kStatusCarrier;
    return status;
  }
  uint8_t Receive(int port) override {
    if (received_.empty()) {
      Record(SerialCall::kReceive, port, 0);
      return 0;
    }
    Byte byte = received_.front();
    received_.pop_front();
    if (byte.at_ms > clock_.MonotonicMs()) clock_.Advance(byte.at_ms - clock_.MonotonicMs());
    Record(SerialCall::kReceive, port, byte.value);
    return byte.value;
  }
  void Flush(int port) override { Record(SerialCall::kFlush, port); }
  void Deinitialise(int port) override { Record(SerialCall::kDeinitialise, port); }
  void Drain() override { Record(SerialCall::kDrain, -1); }
  int PollFd() const override { return -1; }
  std::string OpenFailure(int) const override { return open_failure; }

  uint16_t initialise_answer = platform::kFossilSignature;
  std::string open_failure;
  std::string identification = "Fake line driver";
  std::vector<SerialCall> calls;
  std::function<void()> on_initialise;
  std::function<void(uint8_t)> on_transmit;

 private:
  struct Byte {
    uint8_t value;
    int64_t at_ms;
  };
  void Record(SerialCall::Op op, int port, uint8_t value = 0) {
    calls.push_back({op, port, value});
  }

  FakeClock& clock_;
  std::deque<Byte> received_;
  std::optional<int64_t> carrier_lost_at_;
};

}  // namespace fakes
