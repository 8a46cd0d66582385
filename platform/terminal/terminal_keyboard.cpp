#include "platform/terminal/terminal_keyboard.h"

#include <errno.h>
#include <poll.h>
#include <unistd.h>

#include <cstdint>
#include <deque>
#include <utility>

#include "platform/process/clock.h"
#include "platform/process/event_loop.h"
#include "platform/process/process_exit.h"
#include "platform/process/retry.h"
#include "platform/terminal/input_wait.h"
#include "platform/terminal/key_decoder.h"
#include "platform/terminal/operator_terminal.h"
#include "platform/terminal/terminal_state.h"

namespace platform {
namespace {

// The longest a blocking read sleeps before it looks again on its own.
constexpr Milliseconds kIdleWait(1000);
// Keys not yet taken are capped like the caller's line: a flood stays in the
// terminal's or the pipe's own buffer, where it holds up only the sender.
constexpr size_t kKeyQueueLimit = 64 * 1024;
// Watchers' keys not yet taken; a watcher pasting a book is cut off here.
constexpr size_t kMostWatcherCodes = 256;

std::deque<uint8_t>& WatcherCodes() {
  return TheTerminal().keyboard.watcher_codes;
}

void TakeWatcherKeys(std::deque<uint8_t>& into) {
  std::deque<uint8_t>& codes = WatcherCodes();
  into.insert(into.end(), codes.begin(), codes.end());
  codes.clear();
}

// Codes taken in wait in a queue; a blocking read waits on the source's descriptor.
class QueuedKeyboard : public Keyboard {
 public:
  bool KeyPressed() override {
    ReadWhatIsThere();
    TakeWatcherKeys(codes_);
    return !codes_.empty();
  }

  uint8_t ReadKey() override {
    for (;;) {
      if (KeyPressed()) {
        uint8_t code = codes_.front();
        codes_.pop_front();
        return code;
      }
      WaitForInput(kIdleWait);
    }
  }

 protected:
  // Takes what the source has sent so far into codes_, without blocking.
  virtual void ReadWhatIsThere() = 0;
  std::deque<uint8_t> codes_;
};

class TerminalKeyboard : public QueuedKeyboard {
 public:
  int PollFd() const override { return OperatorTerminalFd(); }
  bool Ended() override { return codes_.empty() && OperatorTerminalGone(); }

  Milliseconds PendingTimeout() override {
    return decoder_.PendingTimeout(TheClock().MonotonicMs());
  }

  void SetBreakCheck(bool on) override { break_check_ = on; }
  void SetQuietAtWait(bool quiet) override { quiet_at_wait_ = quiet; }

  bool BreakPending() override {
    ReadWhatIsThere();
    return break_pending_;
  }

 private:
  void ReadTerminal(int64_t now) {
    std::string kept = TakeOperatorInput();
    if (!kept.empty()) decoder_.Push(kept, now);
    // A key wait woken by the line has just looked here: one read less a key.
    if (std::exchange(quiet_at_wait_, false)) return;
    int fd = OperatorTerminalFd();
    while (fd >= 0 && codes_.size() + decoder_.Queued() < kKeyQueueLimit) {
      char buf[256];
      ssize_t n = RetryOnEintr([&] { return read(fd, buf, sizeof buf); });
      if (n > 0) {
        decoder_.Push(std::string_view(buf, static_cast<size_t>(n)), now);
        continue;
      }
      if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
      // 0 is a hang-up in raw mode, but an end-of-file key in line mode.
      pollfd p{fd, POLLIN, 0};
      if (n < 0 || (poll(&p, 1, 0) > 0 && (p.revents & POLLHUP))) OperatorTerminalLost();
      return;
    }
  }

  void ReadWhatIsThere() override {
    int64_t now = TheClock().MonotonicMs();
    ReadTerminal(now);
    for (int code = decoder_.NextCode(now); code >= 0; code = decoder_.NextCode(now)) {
      if (code == 0) {  // an extended key: the scan code comes with it
        codes_.push_back(0);
        int scan = decoder_.NextCode(now);
        if (scan >= 0) codes_.push_back(static_cast<uint8_t>(scan));
        continue;
      }
      if (code == 3 && break_check_) {
        break_pending_ = true;
        continue;
      }
      codes_.push_back(static_cast<uint8_t>(code));
    }
  }

  KeyDecoder decoder_;
  bool break_check_ = false;
  bool break_pending_ = false;
  bool quiet_at_wait_ = false;
};

// Without a terminal, keys piped into standard input (a script, a test) are still
// keys, unless standard input is the caller's line; at its end no key comes again.
class HeadlessKeyboard : public QueuedKeyboard {
 public:
  int PollFd() const override { return Piped() ? STDIN_FILENO : -1; }
  Milliseconds PendingTimeout() override { return kNoTimeLimit; }
  void SetBreakCheck(bool) override {}
  bool BreakPending() override { return false; }
  // The terminal this process had may have gone: it is headless from then on.
  bool Ended() override { return codes_.empty() && (ended_ || OperatorTerminalGone()); }

 private:
  bool Piped() const { return !ended_ && !isatty(STDIN_FILENO) && !IsLineDescriptor(STDIN_FILENO); }
  void ReadWhatIsThere() override {
    while (Piped() && codes_.size() < kKeyQueueLimit) {
      pollfd p{STDIN_FILENO, POLLIN, 0};
      if (poll(&p, 1, 0) <= 0) return;
      if (!(p.revents & (POLLIN | POLLHUP))) {
        ended_ = true;  // closed or unusable
        return;
      }
      char buf[256];
      ssize_t n = RetryOnEintr([&] { return read(STDIN_FILENO, buf, sizeof buf); });
      if (n <= 0) {
        ended_ = true;
        return;
      }
      codes_.insert(codes_.end(), buf, buf + n);
    }
  }

  bool ended_ = false;
};

}  // namespace

Keyboard& LocalKeyboard() {
  KeyboardState& s = TheTerminal().keyboard;
  if (s.in_force) return *s.in_force;
  if (!s.headless) s.headless = std::make_unique<HeadlessKeyboard>();
  if (OperatorTerminalFd() < 0) return *s.headless;
  if (!s.terminal) s.terminal = std::make_unique<TerminalKeyboard>();
  return *s.terminal;
}

void SetKeyboard(Keyboard* keyboard) {
  TheTerminal().keyboard.in_force = keyboard;
}

void PushWatcherKeys(std::string_view codes) {
  std::deque<uint8_t>& queued = WatcherCodes();
  // An extended key is two codes: a message is taken whole or not at all.
  if (queued.size() + codes.size() > kMostWatcherCodes) return;
  queued.insert(queued.end(), codes.begin(), codes.end());
}

}  // namespace platform
