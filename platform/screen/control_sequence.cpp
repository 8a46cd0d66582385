#include "platform/screen/control_sequence.h"

namespace platform {

void SequenceBody::Clear() {
  kept_.clear();
  length_ = 0;
}

SequenceBody::Step SequenceBody::Feed(uint8_t byte) {
  if (IsParameterByte(byte) || IsIntermediateByte(byte)) {
    // A parameter after an intermediate breaks the grammar; such a sequence
    // is still read to its end, and names no key.
    if (length_ < kMostSequenceBytes) kept_.push_back(static_cast<char>(byte));
    ++length_;
    return Step::kMore;
  }
  return IsFinalByte(byte) ? Step::kFinal : Step::kCut;
}

bool SequenceBody::NamesNoKey(bool csi) const {
  if (Overlong()) return true;
  if (csi && !kept_.empty() && kept_[0] >= '<') return true;
  for (char c : kept_)
    if (IsIntermediateByte(static_cast<uint8_t>(c))) return true;
  return false;
}

int SequenceBody::FirstParameter() const {
  int value = 0;
  for (char c : kept_) {
    if (c < '0' || c > '9') break;
    if (value < 10000) value = value * 10 + (c - '0');
  }
  return value;
}

bool SequenceTail::Begin(const SequenceBody& body, uint8_t final) {
  if (!body.Empty() || (final != 'M' && final != '[')) return false;
  function_key_ = final == '[';
  left_ = 3;
  return true;
}

SequenceTail::Step SequenceTail::Feed(uint8_t byte) {
  if (function_key_) return byte >= 'A' && byte <= 'E' ? Step::kFunctionKey : Step::kNotPart;
  // A mouse report's position bytes can be anything.
  return --left_ > 0 ? Step::kMore : Step::kDone;
}

int CharacterOfSequence(bool csi, uint8_t final) {
  if (csi) return final == 'Z' ? 9 : -1;  // Shift-Tab, as the Tab it is
  if (final == 'M') return 13;            // the keypad's Enter
  // The keypad in application mode: ESC O j ... ESC O y are * + , - . / 0-9.
  if (final >= 'j' && final <= 'y') return final - 0x40;
  return -1;
}

}  // namespace platform
