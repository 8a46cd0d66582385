#include "platform/terminal/key_decoder.h"

#include "platform/screen/cp437.h"

namespace platform {
namespace {

constexpr uint8_t kEscape = 0x1B;
constexpr uint8_t kBell = 0x07;
constexpr uint8_t kDelete = 0x7F;
constexpr uint8_t kStringTerminator = 0x9C;
// A terminal's answer is short; a string this long is no answer, and what
// follows it is taken as keys again.
constexpr size_t kMostStringBytes = 4096;

bool StartsString(uint8_t b) {
  return b == ']' || b == 'P' || b == '_' || b == '^' || b == 'X';
}

// The scan code of the key a final byte names after CSI or SS3, -1 for none.
int ScanCodeOfFinal(uint8_t final) {
  switch (final) {
    case 'A':
      return 72;
    case 'B':
      return 80;
    case 'C':
      return 77;
    case 'D':
      return 75;
    case 'H':
      return 71;
    case 'F':
      return 79;
    case 'P':
    case 'Q':
    case 'R':
    case 'S':
      return 59 + (final - 'P');  // F1-F4
    default:
      return -1;
  }
}

// The scan code of a VT-style key, CSI n ~, -1 for none.
int ScanCodeOfNumber(int number) {
  switch (number) {
    case 1:  // Find sits where Home is
    case 7:
      return 71;
    case 4:  // Select, likewise End
    case 8:
      return 79;
    case 2:
      return 82;
    case 3:
      return 83;
    case 5:
      return 73;
    case 6:
      return 81;
    default:
      break;
  }
  if (number >= 11 && number <= 15) return 59 + number - 11;  // F1-F5
  if (number >= 17 && number <= 21) return 64 + number - 17;  // F6-F10
  return -1;
}

}  // namespace

void KeyDecoder::Push(std::string_view bytes, int64_t nowMs) {
  if (bytes.empty()) return;
  for (char c : bytes) Feed(static_cast<uint8_t>(c));
  last_byte_ms_ = nowMs;
}

void KeyDecoder::Feed(uint8_t byte) {
  switch (state_) {
    case State::kGround:
      FeedGround(byte);
      return;
    case State::kEscape:
      FeedEscape(byte);
      return;
    case State::kCsi:
    case State::kSs3:
      FeedSequence(byte);
      return;
    case State::kString:
    case State::kStringEscape:
      FeedString(byte);
      return;
    case State::kTail:
      FeedTail(byte);
      return;
  }
}

void KeyDecoder::FeedGround(uint8_t byte) {
  if (byte >= 0x80) {
    FeedHigh(byte);
    return;
  }
  if (!utf8_.empty()) GiveOutUtf8AsBytes();  // cut short: no character
  if (byte == kEscape) {
    state_ = State::kEscape;
    return;
  }
  if (byte == 0) {
    // The NUL byte (Ctrl-@, Ctrl-2, Ctrl-Space) is the PC's Ctrl-@, extended key 3.
    EmitExtended(3);
    return;
  }
  Emit(byte == kDelete ? 8 : byte);
}

void KeyDecoder::FeedEscape(uint8_t byte) {
  if (byte == kEscape) {
    // ESC twice is held as one key with its ESC before it, as Alt-ESC.
    if (escape_before_) Emit(27);
    escape_before_ = true;
    return;
  }
  if (escape_before_) Emit(27);
  escape_before_ = false;
  introducer_ = byte;
  sequence_.Clear();
  string_length_ = 0;
  if (byte == '[') {
    state_ = State::kCsi;
  } else if (byte == 'O') {
    state_ = State::kSs3;
  } else if (StartsString(byte)) {
    state_ = State::kString;
  } else {
    // ESC pressed just before another key (Alt).
    Emit(27);
    state_ = State::kGround;
    FeedGround(byte);
  }
}

void KeyDecoder::FeedSequence(uint8_t byte) {
  SequenceBody::Step step = sequence_.Feed(byte);
  if (step == SequenceBody::Step::kMore) return;
  if (step == SequenceBody::Step::kFinal) {
    State was = state_;
    state_ = State::kGround;
    if (was == State::kCsi)
      FinishCsi(byte);
    else
      FinishSs3(byte);
    return;
  }
  // A control, DEL or a character: the sequence was cut off there.
  GiveOutHeld();
  FeedGround(byte);
}

void KeyDecoder::FeedTail(uint8_t byte) {
  SequenceTail::Step step = tail_.Feed(byte);
  if (step == SequenceTail::Step::kMore) return;
  state_ = State::kGround;
  if (step == SequenceTail::Step::kFunctionKey) EmitExtended(59 + byte - 'A');
  if (step == SequenceTail::Step::kNotPart) FeedGround(byte);
}

void KeyDecoder::FeedString(uint8_t byte) {
  if (state_ == State::kStringEscape) {
    state_ = State::kGround;
    if (byte == '\\') return;  // ST
    // Another sequence begins: the string has ended without its terminator.
    state_ = State::kEscape;
    FeedEscape(byte);
    return;
  }
  if (byte == kBell || byte == kStringTerminator) {
    state_ = State::kGround;
    return;
  }
  if (byte == kEscape) {
    state_ = State::kStringEscape;
    return;
  }
  if (++string_length_ >= kMostStringBytes) state_ = State::kGround;
}

void KeyDecoder::FeedHigh(uint8_t byte) {
  if (!utf8_.empty()) {
    if ((byte & 0xC0) == 0x80) {
      utf8_.push_back(static_cast<char>(byte));
      if (utf8_.size() < utf8_length_) return;
      long cp = DecodeUtf8(utf8_);
      if (cp < 0) {
        GiveOutUtf8AsBytes();
        return;
      }
      // A character the PC had no code for above ASCII is no key (its control
      // codes' glyphs are not typed as those controls).
      int code = Cp437CodeOf(static_cast<char32_t>(cp));
      if (code >= 0x80) Emit(code);
      utf8_.clear();
      return;
    }
    GiveOutUtf8AsBytes();
  }
  utf8_length_ = Utf8Length(byte);
  if (utf8_length_ > 0)
    utf8_.assign(1, static_cast<char>(byte));
  else
    Emit(byte);  // no UTF-8: taken as the code it is
}

void KeyDecoder::FinishCsi(uint8_t final) {
  if (sequence_.NamesNoKey(true)) return;
  if (tail_.Begin(sequence_, final)) {
    state_ = State::kTail;
    return;
  }
  if (final == '~') {
    int scan = ScanCodeOfNumber(sequence_.FirstParameter());
    if (scan >= 0) EmitExtended(scan);
    return;
  }
  FinishKey(true, final);
}

void KeyDecoder::FinishSs3(uint8_t final) {
  if (!sequence_.NamesNoKey(false)) FinishKey(false, final);
}

void KeyDecoder::FinishKey(bool csi, uint8_t final) {
  int character = CharacterOfSequence(csi, final);
  if (character >= 0) {
    Emit(character);
    return;
  }
  // Modifiers (ESC [ 1 ; 5 A) leave the key what it is.
  int scan = ScanCodeOfFinal(final);
  if (scan >= 0) EmitExtended(scan);
}

void KeyDecoder::GiveOutHeld() {
  bool introducerOnly = sequence_.Empty() && string_length_ == 0;
  switch (state_) {
    case State::kEscape:
      if (escape_before_) Emit(27);
      escape_before_ = false;
      Emit(27);
      break;
    case State::kCsi:
    case State::kSs3:
    case State::kString:
      if (introducerOnly) {
        Emit(27);
        Emit(introducer_);
      }
      break;
    default:
      break;  // a cut-off tail, or the end of a string
  }
  state_ = State::kGround;
}

void KeyDecoder::GiveOutUtf8AsBytes() {
  for (char c : utf8_) Emit(static_cast<uint8_t>(c));
  utf8_.clear();
}

void KeyDecoder::EmitExtended(int scan) {
  Emit(0);
  Emit(scan);
}

bool KeyDecoder::HasCode(int64_t nowMs) {
  bool holding = state_ != State::kGround || !utf8_.empty();
  if (codes_.empty() && holding && nowMs - last_byte_ms_ >= kEscapeWaitMs) {
    GiveOutHeld();
    GiveOutUtf8AsBytes();
  }
  return !codes_.empty();
}

int KeyDecoder::NextCode(int64_t nowMs) {
  if (!HasCode(nowMs)) return -1;
  int code = codes_.front();
  codes_.pop_front();
  return code;
}

Milliseconds KeyDecoder::PendingTimeout(int64_t nowMs) const {
  if (state_ == State::kGround && utf8_.empty()) return kNoTimeLimit;
  int64_t left = last_byte_ms_ + kEscapeWaitMs - nowMs;
  return Milliseconds(left > 0 ? static_cast<int>(left) : 0);
}

}  // namespace platform
