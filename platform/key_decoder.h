#pragma once
// Bytes from a terminal in, PC key codes out: an extended key is 0 followed by
// its BIOS scan code. Time is passed in, so a held-back ESC is given out as the
// key 27 once kEscapeWaitMs have gone by without more bytes, and tests need no
// sleeping. Touches no descriptor.
#include <cstdint>
#include <deque>
#include <string_view>

typedef struct TermKey TermKey;

namespace platform {

inline constexpr int kEscapeWaitMs = 50;

class KeyDecoder {
 public:
  // termName picks the terminal's key sequences (as TERM names them).
  explicit KeyDecoder(const char* termName);
  ~KeyDecoder();
  KeyDecoder(const KeyDecoder&) = delete;
  KeyDecoder& operator=(const KeyDecoder&) = delete;

  void Push(std::string_view bytes, int64_t nowMs);
  // True when a code is ready (a held ESC counts once its time is up).
  bool HasCode(int64_t nowMs);
  // The next code; -1 when none is ready.
  int NextCode(int64_t nowMs);
  // Milliseconds until held bytes are given out as they are, -1 when none are held.
  int PendingTimeoutMs(int64_t nowMs) const;

 private:
  void Drain(bool force);

  TermKey* tk_;
  std::deque<uint8_t> codes_;
  bool holding_ = false;
  int64_t held_since_ = 0;
};

}  // namespace platform
