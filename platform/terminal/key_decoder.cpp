#include "platform/terminal/key_decoder.h"

#include <termkey.h>

#include <map>
#include <stdexcept>

#include "platform/screen/cp437.h"

namespace platform {
namespace {

constexpr uint8_t kEscape = 0x1B;
constexpr uint8_t kBell = 0x07;
constexpr uint8_t kStringTerminator = 0x9C;

// The code page 437 code of a character above ASCII, -1 when the PC had none.
int Cp437CodeOf(char32_t codePoint) {
  static const std::map<char32_t, uint8_t> codes = [] {
    std::map<char32_t, uint8_t> m;
    for (int code = 0x80; code <= 0xFF; ++code)
      m[Cp437CodePoint(static_cast<uint8_t>(code))] = static_cast<uint8_t>(code);
    return m;
  }();
  auto it = codes.find(codePoint);
  return it == codes.end() ? -1 : it->second;
}

// Bytes a UTF-8 character that starts with `lead` takes, 0 when it starts none.
size_t Utf8Length(uint8_t lead) {
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  return 0;
}

// The code point of a complete UTF-8 character, -1 when it is malformed.
long DecodeUtf8(const std::string& bytes) {
  static constexpr long kLeast[5] = {0, 0, 0x80, 0x800, 0x10000};
  long cp = static_cast<uint8_t>(bytes[0]) & (0x7F >> bytes.size());
  for (size_t i = 1; i < bytes.size(); ++i)
    cp = (cp << 6) | (static_cast<uint8_t>(bytes[i]) & 0x3F);
  if (cp < kLeast[bytes.size()] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return -1;
  return cp;
}

int ScanCodeOf(TermKeySym sym) {
  switch (sym) {
    case TERMKEY_SYM_UP:
      return 72;
    case TERMKEY_SYM_DOWN:
      return 80;
    case TERMKEY_SYM_LEFT:
      return 75;
    case TERMKEY_SYM_RIGHT:
      return 77;
    case TERMKEY_SYM_HOME:
    case TERMKEY_SYM_FIND:  // ESC[1~ on VT-style keyboards sits where Home is
      return 71;
    case TERMKEY_SYM_END:
    case TERMKEY_SYM_SELECT:  // ESC[4~, likewise End
      return 79;
    case TERMKEY_SYM_PAGEUP:
      return 73;
    case TERMKEY_SYM_PAGEDOWN:
      return 81;
    case TERMKEY_SYM_INSERT:
      return 82;
    case TERMKEY_SYM_DELETE:
      return 83;
    default:
      return -1;
  }
}

int PlainCodeOf(TermKeySym sym) {
  switch (sym) {
    case TERMKEY_SYM_ENTER:
    case TERMKEY_SYM_KPENTER:
      return 13;
    case TERMKEY_SYM_BACKSPACE:
    case TERMKEY_SYM_DEL:
      return 8;
    case TERMKEY_SYM_TAB:
      return 9;
    case TERMKEY_SYM_ESCAPE:
      return 27;
    case TERMKEY_SYM_SPACE:
      return ' ';
    default:
      return -1;
  }
}

// PC codes for one key; keys a PC keyboard has no code for give none.
void Translate(const TermKeyKey& key, std::deque<uint8_t>& codes) {
  auto Emit = [&codes](long code) { codes.push_back(static_cast<uint8_t>(code)); };
  auto EmitExtended = [&](int scan) {
    Emit(0);
    Emit(scan);
  };
  switch (key.type) {
    case TERMKEY_TYPE_UNICODE: {
      long cp = key.code.codepoint;
      if (key.modifiers & TERMKEY_KEYMOD_ALT) Emit(27);  // ESC pressed just before
      if (key.modifiers & TERMKEY_KEYMOD_CTRL) {
        if ((cp >= 0x40 && cp <= 0x5F) || (cp >= 0x61 && cp <= 0x7A)) Emit(cp & 0x1F);
        // The NUL byte (Ctrl-@, Ctrl-2, Ctrl-Space) arrives as Ctrl-Space; the
        // PC's Ctrl-@ is the extended key 3.
        if (cp == ' ') EmitExtended(3);
        return;
      }
      if (cp >= 0 && cp <= 0xFF) Emit(static_cast<int>(cp));
      return;
    }
    case TERMKEY_TYPE_FUNCTION:
      if (key.code.number >= 1 && key.code.number <= 10) EmitExtended(58 + key.code.number);
      return;
    case TERMKEY_TYPE_KEYSYM: {
      int scan = ScanCodeOf(key.code.sym);
      if (scan >= 0) {
        EmitExtended(scan);
        return;
      }
      int code = PlainCodeOf(key.code.sym);
      if (code >= 0) {
        if (key.modifiers & TERMKEY_KEYMOD_ALT) Emit(27);
        Emit(code);
      }
      return;
    }
    default:
      // Mouse reports, terminal answers and unknown sequences are no keys.
      return;
  }
}

}  // namespace

KeyDecoder::KeyDecoder(const char* termName) {
  // Raw bytes, whatever the locale says: the keys are CP437.
  tk_ = termkey_new_abstract(termName ? termName : "xterm", TERMKEY_FLAG_RAW);
  if (!tk_) tk_ = termkey_new_abstract("xterm", TERMKEY_FLAG_RAW);
  if (!tk_) throw std::runtime_error("termkey_new_abstract failed");
}

KeyDecoder::~KeyDecoder() {
  termkey_destroy(tk_);
}

void KeyDecoder::Push(std::string_view bytes, int64_t nowMs) {
  if (bytes.empty()) return;
  std::string marked = MarkAnswerEnds(bytes);
  std::string_view rest = marked;
  while (!rest.empty()) {
    // Bytes of 80h and up are characters, not the library's C1 controls.
    if (static_cast<uint8_t>(rest.front()) >= 0x80) {
      PushHigh(static_cast<uint8_t>(rest.front()));
      rest.remove_prefix(1);
      continue;
    }
    if (!utf8_.empty()) GiveOutUtf8AsBytes();  // cut short: no character
    size_t low = 0;
    while (low < rest.size() && static_cast<uint8_t>(rest[low]) < 0x80) ++low;
    PushLow(rest.substr(0, low));
    rest.remove_prefix(low);
  }
  held_since_ = nowMs;
}

void KeyDecoder::PushLow(std::string_view bytes) {
  while (!bytes.empty()) {
    size_t taken = termkey_push_bytes(tk_, bytes.data(), bytes.size());
    bytes.remove_prefix(taken);
    Drain(false);
    // A full buffer that holds only a partial sequence: give it out as it is.
    if (taken == 0) Drain(true);
  }
}

void KeyDecoder::PushHigh(uint8_t byte) {
  if (!utf8_.empty()) {
    if ((byte & 0xC0) == 0x80) {
      utf8_.push_back(static_cast<char>(byte));
      if (utf8_.size() < utf8_length_) return;
      long cp = DecodeUtf8(utf8_);
      if (cp < 0) {
        GiveOutUtf8AsBytes();
        return;
      }
      // A character the PC had no code for is no key.
      int code = Cp437CodeOf(static_cast<char32_t>(cp));
      if (code >= 0) codes_.push_back(static_cast<uint8_t>(code));
      utf8_.clear();
      return;
    }
    GiveOutUtf8AsBytes();
  }
  // A sequence a character interrupts was no sequence.
  Drain(false);
  if (holding_) Drain(true);
  utf8_length_ = Utf8Length(byte);
  if (utf8_length_ > 0)
    utf8_.assign(1, static_cast<char>(byte));
  else
    codes_.push_back(byte);  // no UTF-8: taken as the code it is
}

void KeyDecoder::GiveOutUtf8AsBytes() {
  for (char c : utf8_) codes_.push_back(static_cast<uint8_t>(c));
  utf8_.clear();
}

std::string KeyDecoder::MarkAnswerEnds(std::string_view bytes) {
  std::string out;
  for (char ch : bytes) {
    uint8_t b = static_cast<uint8_t>(ch);
    switch (osc_) {
      case Osc::kNone:
      case Osc::kAfterEscape:
        if (osc_ == Osc::kAfterEscape && b == ']')
          osc_ = Osc::kInside;
        else
          osc_ = b == kEscape ? Osc::kAfterEscape : Osc::kNone;
        out += ch;
        break;
      case Osc::kInside:
      case Osc::kInsideAfterEscape:
        if ((osc_ == Osc::kInsideAfterEscape && b == '\\') || b == kBell ||
            b == kStringTerminator) {
          if (osc_ != Osc::kInsideAfterEscape) out += kEscape;
          out += '\\';
          osc_ = Osc::kNone;
        } else {
          osc_ = b == kEscape ? Osc::kInsideAfterEscape : Osc::kInside;
          if (b < 0x80) out += ch;  // the text of an answer, never a key
        }
        break;
    }
  }
  return out;
}

void KeyDecoder::Drain(bool force) {
  TermKeyKey key;
  for (;;) {
    TermKeyResult res = force ? termkey_getkey_force(tk_, &key) : termkey_getkey(tk_, &key);
    if (res == TERMKEY_RES_KEY) {
      Translate(key, codes_);
      continue;
    }
    holding_ = res == TERMKEY_RES_AGAIN;
    return;
  }
}

bool KeyDecoder::HasCode(int64_t nowMs) {
  if (codes_.empty() && (holding_ || !utf8_.empty()) && nowMs - held_since_ >= kEscapeWaitMs) {
    Drain(true);
    GiveOutUtf8AsBytes();
    osc_ = Osc::kNone;  // what was held has gone out as keys
  }
  return !codes_.empty();
}

int KeyDecoder::NextCode(int64_t nowMs) {
  if (!HasCode(nowMs)) return -1;
  int code = codes_.front();
  codes_.pop_front();
  return code;
}

int KeyDecoder::PendingTimeoutMs(int64_t nowMs) const {
  if (!holding_ && utf8_.empty()) return -1;
  int64_t left = held_since_ + kEscapeWaitMs - nowMs;
  return left > 0 ? static_cast<int>(left) : 0;
}

}  // namespace platform
