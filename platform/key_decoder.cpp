#include "platform/key_decoder.h"

#include <termkey.h>

#include <stdexcept>

namespace platform {
namespace {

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
  while (!bytes.empty()) {
    // Bytes of 80h and up are CP437 codes; given to the library, 80h-9Fh would
    // come back as C1 controls. A sequence they interrupt was no sequence.
    if (static_cast<unsigned char>(bytes.front()) >= 0x80) {
      Drain(false);
      if (holding_) Drain(true);
      codes_.push_back(static_cast<uint8_t>(bytes.front()));
      bytes.remove_prefix(1);
      continue;
    }
    size_t low = 0;
    while (low < bytes.size() && static_cast<unsigned char>(bytes[low]) < 0x80) ++low;
    size_t taken = termkey_push_bytes(tk_, bytes.data(), low);
    bytes.remove_prefix(taken);
    Drain(false);
    // A full buffer that holds only a partial sequence: give it out as it is.
    if (taken == 0) Drain(true);
  }
  held_since_ = nowMs;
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
  if (codes_.empty() && holding_ && nowMs - held_since_ >= kEscapeWaitMs) Drain(true);
  return !codes_.empty();
}

int KeyDecoder::NextCode(int64_t nowMs) {
  if (!HasCode(nowMs)) return -1;
  int code = codes_.front();
  codes_.pop_front();
  return code;
}

int KeyDecoder::PendingTimeoutMs(int64_t nowMs) const {
  if (!holding_) return -1;
  int64_t left = held_since_ + kEscapeWaitMs - nowMs;
  return left > 0 ? static_cast<int>(left) : 0;
}

}  // namespace platform
