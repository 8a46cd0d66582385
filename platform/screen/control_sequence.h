#pragma once
// The grammar of the sequences a terminal's keys send (ECMA-48's CSI and SS3
// forms), with its bounds: one reading of it for the operator's keyboard and
// the caller's line alike.
//
// Data model: the bytes between the introducer (ESC [ or ESC O) and the final
// byte, kept up to kMostSequenceBytes and counted beyond, so an endless
// sequence costs nothing but its count.
#include <cstddef>
#include <cstdint>
#include <string>

namespace platform {

// A held ESC counts as the key itself once this long has gone by without more bytes.
inline constexpr int kEscapeWaitMs = 50;
// A key's sequence is a few bytes; longer ones are read to their end and dropped.
inline constexpr size_t kMostSequenceBytes = 32;

inline bool IsParameterByte(uint8_t b) {
  return b >= 0x30 && b <= 0x3F;
}
inline bool IsIntermediateByte(uint8_t b) {
  return b >= 0x20 && b <= 0x2F;
}
inline bool IsFinalByte(uint8_t b) {
  return b >= 0x40 && b <= 0x7E;
}

class SequenceBody {
 public:
  enum class Step {
    kMore,   // the byte belongs to the body
    kFinal,  // the byte ends the sequence
    kCut     // the byte has no place in it: the sequence ended unfinished before it
  };

  void Clear();
  Step Feed(uint8_t byte);
  bool Empty() const { return length_ == 0; }
  bool Overlong() const { return length_ > kMostSequenceBytes; }
  // Such a sequence is read to its end and names no key: too long, with an
  // intermediate byte, or (CSI) with a private marker first, as answers,
  // mouse reports and modes have.
  bool NamesNoKey(bool csi) const;
  // The first number of the parameters ("15;5" -> 15), 0 when there is none.
  int FirstParameter() const;

 private:
  std::string kept_;
  size_t length_ = 0;
};

// What follows some complete CSIs before the next key: a mouse report's three raw
// bytes (ESC [ M), or the letter of a Linux console function key (ESC [ [).
class SequenceTail {
 public:
  enum class Step {
    kMore,         // the byte belongs to the tail, more follow
    kDone,         // the byte ends the tail
    kFunctionKey,  // the byte is the letter of F1-F5 ('A'-'E'), which ends the tail
    kNotPart       // the byte does not belong: the tail ended before it
  };

  // Begins the tail of the sequence that `final` ends; false when it has none.
  bool Begin(const SequenceBody& body, uint8_t final);
  Step Feed(uint8_t byte);

 private:
  bool function_key_ = false;
  int left_ = 0;
};

// The plain character a complete sequence that names a key stands for (the
// keypad's Enter and digits in application mode, Shift-Tab), -1 for none.
int CharacterOfSequence(bool csi, uint8_t final);

}  // namespace platform
