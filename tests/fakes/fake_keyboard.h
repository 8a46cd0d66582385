#pragma once
// Scripted local keys: each code falls due at a moment of the fake clock.
#include <deque>
#include <string>

#include "fakes/fake_clock.h"
#include "platform/terminal/keyboard.h"

namespace fakes {

class FakeKeyboard : public platform::Keyboard {
 public:
  explicit FakeKeyboard(FakeClock& clock) : clock_(clock) {
    clock_.AddInputSource([this]() -> std::optional<int64_t> {
      if (keys_.empty()) return std::nullopt;
      return keys_.front().at_ms;
    });
  }

  // Codes typed at atMs (monotonic milliseconds), in order.
  void Type(const std::string& codes, int64_t atMs = 0) {
    for (char c : codes) keys_.push_back({static_cast<uint8_t>(c), atMs});
  }
  // An extended key: 0, then its scan code.
  void TypeExtended(uint8_t scan, int64_t atMs = 0) {
    Type(std::string{'\0', static_cast<char>(scan)}, atMs);
  }
  size_t Pending() const { return keys_.size(); }

  bool KeyPressed() override {
    ++looks;
    return !keys_.empty() && keys_.front().at_ms <= clock_.MonotonicMs();
  }
  uint8_t ReadKey() override {
    if (keys_.empty()) return 13;
    Key key = keys_.front();
    keys_.pop_front();
    if (key.at_ms > clock_.MonotonicMs()) clock_.Advance(key.at_ms - clock_.MonotonicMs());
    ++reads;
    return key.code;
  }
  int PollFd() const override { return -1; }
  int PendingTimeoutMs() override { return -1; }
  void SetBreakCheck(bool on) override { break_check_ = on; }
  bool BreakPending() override { return false; }

  int reads = 0;
  int looks = 0;  // KeyPressed calls: on a terminal each is a read

 private:
  struct Key {
    uint8_t code;
    int64_t at_ms;
  };
  FakeClock& clock_;
  std::deque<Key> keys_;
  bool break_check_ = false;
};

}  // namespace fakes
