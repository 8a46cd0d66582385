#include "platform/line/line_key_filter.h"

namespace platform {
namespace {

constexpr char kEscape = 0x1B;

}  // namespace

void LineKeyFilter::Push(std::string_view bytes, int64_t nowMs, std::string& out) {
  if (bytes.empty()) return;
  Release(nowMs, out);  // what was held waited its time before these came
  for (char c : bytes) Feed(static_cast<uint8_t>(c), out);
  last_byte_ms_ = nowMs;
}

void LineKeyFilter::Release(int64_t nowMs, std::string& out) {
  if (state_ != State::kGround && nowMs - last_byte_ms_ >= kEscapeWaitMs) GiveOutHeld(out);
}

void LineKeyFilter::Flush(std::string& out) {
  GiveOutHeld(out);
}

Milliseconds LineKeyFilter::PendingTimeout(int64_t nowMs) const {
  if (state_ == State::kGround) return kNoTimeLimit;
  int64_t left = last_byte_ms_ + kEscapeWaitMs - nowMs;
  return Milliseconds(left > 0 ? static_cast<int>(left) : 0);
}

void LineKeyFilter::Feed(uint8_t byte, std::string& out) {
  switch (state_) {
    case State::kGround:
      if (byte == kEscape)
        state_ = State::kEscape;
      else
        out.push_back(static_cast<char>(byte));
      return;
    case State::kEscape:
      FeedEscape(byte, out);
      return;
    case State::kCsi:
    case State::kSs3:
      FeedSequence(byte, out);
      return;
    case State::kTail: {
      SequenceTail::Step step = tail_.Feed(byte);
      if (step == SequenceTail::Step::kMore) return;
      state_ = State::kGround;
      if (step == SequenceTail::Step::kNotPart) Feed(byte, out);
      return;
    }
  }
}

void LineKeyFilter::FeedEscape(uint8_t byte, std::string& out) {
  if (byte == kEscape) {
    out.push_back(kEscape);  // the first was a key of its own; the second may begin a sequence
    return;
  }
  if (byte == '[' || byte == 'O') {
    state_ = byte == '[' ? State::kCsi : State::kSs3;
    introducer_ = byte;
    body_.Clear();
    return;
  }
  // ESC pressed just before another key.
  out.push_back(kEscape);
  state_ = State::kGround;
  Feed(byte, out);
}

void LineKeyFilter::FeedSequence(uint8_t byte, std::string& out) {
  switch (body_.Feed(byte)) {
    case SequenceBody::Step::kMore:
      return;
    case SequenceBody::Step::kFinal:
      Finish(byte, out);
      return;
    case SequenceBody::Step::kCut:
      GiveOutHeld(out);
      Feed(byte, out);
      return;
  }
}

void LineKeyFilter::Finish(uint8_t final, std::string& out) {
  bool csi = state_ == State::kCsi;
  state_ = State::kGround;
  if (body_.NamesNoKey(csi)) return;
  if (csi && tail_.Begin(body_, final)) {
    state_ = State::kTail;
    return;
  }
  // The keypad's Enter and digits are typing; every other key is dropped.
  int character = CharacterOfSequence(csi, final);
  if (character >= 0) out.push_back(static_cast<char>(character));
}

void LineKeyFilter::GiveOutHeld(std::string& out) {
  if (state_ == State::kEscape) {
    out.push_back(kEscape);
  } else if ((state_ == State::kCsi || state_ == State::kSs3) && body_.Empty()) {
    out.push_back(kEscape);
    out.push_back(static_cast<char>(introducer_));
  }
  state_ = State::kGround;
}

}  // namespace platform
