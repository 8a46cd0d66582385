#pragma once
// Scripted local keys: each code falls due at a moment of a fake clock. A script
// given whole has every key due at once and is strict: a wait after its last key
// throws, so a wait the test did not expect ends the test instead of hanging it.
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>

#include "fakes/fake_clock.h"
#include "platform/terminal/keyboard.h"

namespace fakes {

class FakeKeyboard : public platform::Keyboard {
 public:
  explicit FakeKeyboard(FakeClock& clock) : clock_(clock) { WatchForDueKeys(); }
  explicit FakeKeyboard(const std::string& script)
      : own_clock_(std::make_unique<FakeClock>()), clock_(*own_clock_), strict_(true) {
    WatchForDueKeys();
    Type(script);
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

  // Runs once, just before the key at this position (from 0) is handed out: what
  // another node does while the player thinks.
  void OnKey(size_t position, std::function<void()> action) {
    hook_at_ = position;
    hook_ = std::move(action);
  }
  // Runs before every key handed out, after OnKey's action.
  void BeforeEachKey(std::function<void()> action) { before_each_ = std::move(action); }

  bool KeyPressed() override {
    ++looks;
    if (strict_ && keys_.empty())
      throw std::runtime_error("waited for a key after the script ended");
    return !keys_.empty() && keys_.front().at_ms <= clock_.MonotonicMs();
  }
  uint8_t ReadKey() override {
    if (keys_.empty()) {
      if (strict_) throw std::runtime_error("read a key after the script ended");
      return 13;
    }
    if (hook_ && static_cast<size_t>(reads) == hook_at_) std::exchange(hook_, nullptr)();
    if (before_each_) before_each_();
    Key key = keys_.front();
    keys_.pop_front();
    if (key.at_ms > clock_.MonotonicMs()) clock_.Advance(key.at_ms - clock_.MonotonicMs());
    ++reads;
    return key.code;
  }
  int PollFd() const override { return -1; }
  platform::Milliseconds PendingTimeout() override { return platform::kNoTimeLimit; }
  void SetBreakCheck(bool on) override { break_check_ = on; }
  bool BreakPending() override { return false; }

  int reads = 0;
  int looks = 0;  // KeyPressed calls: on a terminal each is a read

 private:
  struct Key {
    uint8_t code;
    int64_t at_ms;
  };
  void WatchForDueKeys() {
    clock_.AddInputSource([this]() -> std::optional<int64_t> {
      if (keys_.empty()) return std::nullopt;
      return keys_.front().at_ms;
    });
  }

  std::unique_ptr<FakeClock> own_clock_;
  FakeClock& clock_;
  bool strict_ = false;
  std::deque<Key> keys_;
  size_t hook_at_ = 0;
  std::function<void()> hook_;
  std::function<void()> before_each_;
  bool break_check_ = false;
};

}  // namespace fakes
