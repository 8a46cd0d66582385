#pragma once
// The caller's keys as the module reads them: a cursor, editing or function
// key's whole sequence (CSI or SS3) is dropped, since nothing in a door has a use
// for it and its letters would act as menu keys. A lone ESC is handed on once
// kEscapeWaitMs have passed without the rest of a sequence. Every other byte
// passes as it came. Works on the bytes after the telnet layer; touches no
// descriptor, and the time is passed in.
//
// Data model: the state of the key grammar (plain bytes, after ESC, inside a
// CSI or SS3, a mouse report's raw bytes or a Linux console key's letter), the
// sequence's body held to the grammar's bound, and the moment the last byte came.
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/process/milliseconds.h"
#include "platform/screen/control_sequence.h"

namespace platform {

class LineKeyFilter {
 public:
  // Bytes received at nowMs; the caller's typing among them is appended to out.
  void Push(std::string_view bytes, int64_t nowMs, std::string& out);
  // Hands on what was held once its wait is over.
  void Release(int64_t nowMs, std::string& out);
  // Hands on what is held at once: no more bytes will come.
  void Flush(std::string& out);
  // Milliseconds until held bytes are handed on, kNoTimeLimit when none are held.
  Milliseconds PendingTimeout(int64_t nowMs) const;

 private:
  enum class State { kGround, kEscape, kCsi, kSs3, kTail };

  void Feed(uint8_t byte, std::string& out);
  void FeedEscape(uint8_t byte, std::string& out);
  void FeedSequence(uint8_t byte, std::string& out);
  void Finish(uint8_t final, std::string& out);
  // An ESC, alone or with only its introducer, was typed; a longer cut-off
  // sequence is dropped.
  void GiveOutHeld(std::string& out);

  State state_ = State::kGround;
  uint8_t introducer_ = 0;
  SequenceBody body_;
  SequenceTail tail_;
  int64_t last_byte_ms_ = 0;
};

}  // namespace platform
