#pragma once
// Bytes from a terminal in, PC key codes out: an extended key is 0 followed by
// its BIOS scan code, a character typed as UTF-8 is its code page 437 code.
// Time is passed in, so a held-back ESC is given out as the key 27 once
// kEscapeWaitMs have gone by without more bytes, and tests need no sleeping.
// Touches no descriptor.
#include <cstdint>
#include <deque>
#include <string>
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
  // Where the bytes stand with respect to a terminal's answer (ESC ] ... ).
  enum class Osc { kNone, kAfterEscape, kInside, kInsideAfterEscape };

  void Drain(bool force);
  void PushLow(std::string_view bytes);
  void PushHigh(uint8_t byte);
  void GiveOutUtf8AsBytes();
  // Bytes for the library: a terminal answer ended by BEL is ended by ST
  // instead, which the library knows, so that it never turns into keys.
  std::string MarkAnswerEnds(std::string_view bytes);

  TermKey* tk_;
  std::deque<uint8_t> codes_;
  bool holding_ = false;
  int64_t held_since_ = 0;
  Osc osc_ = Osc::kNone;
  std::string utf8_;  // a UTF-8 character begun, not yet complete
  size_t utf8_length_ = 0;
};

}  // namespace platform
