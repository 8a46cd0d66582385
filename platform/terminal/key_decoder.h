#pragma once
// Bytes from a terminal in, PC key codes out: an extended key is 0 followed by
// its BIOS scan code, a character typed as UTF-8 is its code page 437 code.
// Time is passed in, so a held-back ESC is given out as the key 27 once
// kEscapeWaitMs have gone by without more bytes, and tests need no sleeping.
// Touches no descriptor.
//
// Data model: one state of the ECMA-48 grammar (ground, after ESC, inside a
// control sequence, an SS3 key, a terminal's string, a mouse report) plus the
// bytes of the sequence begun, held to a small bound. Every byte moves the state
// once, so no input can make the decoder loop, grow or stall; strings and
// overlong sequences are skipped without being kept.
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>

#include "platform/process/milliseconds.h"
#include "platform/screen/control_sequence.h"

namespace platform {

class KeyDecoder {
 public:
  // Every terminal's key sequences are known whatever TERM names: no name needed.
  void Push(std::string_view bytes, int64_t nowMs);
  // True when a code is ready (a held ESC counts once its time is up).
  bool HasCode(int64_t nowMs);
  // The next code; -1 when none is ready.
  int NextCode(int64_t nowMs);
  // Milliseconds until held bytes are given out as they are, kNoTimeLimit when none are held.
  Milliseconds PendingTimeout(int64_t nowMs) const;
  // Codes decoded and not yet taken.
  size_t Queued() const { return codes_.size(); }

 private:
  enum class State {
    kGround,
    kEscape,        // ESC seen
    kCsi,           // ESC [ and its parameter and intermediate bytes
    kSs3,           // ESC O, parameters, then one final byte
    kString,        // ESC ] / P / _ / ^ / X: skipped up to BEL or ST
    kStringEscape,  // ESC inside a string: ST if a backslash follows
    kTail           // after a mouse report's or a Linux console key's CSI
  };

  void Feed(uint8_t byte);
  void FeedGround(uint8_t byte);
  void FeedEscape(uint8_t byte);
  void FeedSequence(uint8_t byte);
  void FeedTail(uint8_t byte);
  void FeedString(uint8_t byte);
  void FeedHigh(uint8_t byte);
  void FinishCsi(uint8_t final);
  void FinishSs3(uint8_t final);
  void FinishKey(bool csi, uint8_t final);
  // A sequence cut off by a byte that does not belong to it, or by the time:
  // an ESC with at most its introducer were keys typed, anything longer is dropped.
  void GiveOutHeld();
  void GiveOutUtf8AsBytes();
  void Emit(int code) { codes_.push_back(static_cast<uint8_t>(code)); }
  void EmitExtended(int scan);

  std::deque<uint8_t> codes_;
  State state_ = State::kGround;
  bool escape_before_ = false;  // an ESC came right before the one held
  uint8_t introducer_ = 0;      // the byte after ESC
  SequenceBody sequence_;       // parameter and intermediate bytes
  SequenceTail tail_;
  size_t string_length_ = 0;
  std::string utf8_;  // a UTF-8 character begun, not yet complete
  size_t utf8_length_ = 0;
  int64_t last_byte_ms_ = 0;
};

}  // namespace platform
