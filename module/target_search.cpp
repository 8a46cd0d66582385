#include "module/target_search.h"

#include <bit>
#include <cstring>

#include "door/door_output.h"
#include "door/key_input.h"
#include "door/text_utils.h"
#include "module/module_state.h"

namespace {

// Y or N in either case; every other key is ignored without output.
bool AskYesNo() {
  for (;;) {
    char k = UpperChar(static_cast<char>(DoorGetKey()));
    if (k == 'Y') return true;
    if (k == 'N') return false;
  }
}

}  // namespace

std::string CapitaliseName(const std::string& name) {
  std::string s = name;
  size_t n = s.size();
  if (n == 0) return s;
  s[0] = UpperChar(s[0]);
  for (size_t i = 1; i < n; ++i) {
    if (s[i] == ' ' && i + 1 < n) s[i + 1] = UpperChar(s[i + 1]);
    if (s[i - 1] != ' ') s[i] = LowerChar(s[i]);
  }
  return s;
}

namespace {

constexpr uint64_t kEveryByte = 0x0101010101010101;
constexpr uint64_t kLowBits = 0x7f7f7f7f7f7f7f7f;

// Bit 5 is all that tells a-z from A-Z: forced on, either case of the letter gives
// the same byte (a few other bytes collide too, so this only finds candidates).
uint64_t CaseBits(char c) {
  return c >= 'A' && c <= 'Z' ? kEveryByte * 0x20 : 0;
}

uint64_t Word(const char* bytes) {
  uint64_t word;
  std::memcpy(&word, bytes, sizeof word);
  return word;
}

// The high bit of each byte of v that is zero, and of no other byte.
uint64_t ZeroBytes(uint64_t v) {
  return ~(((v & kLowBits) + kLowBits) | v | kLowBits);
}

// Which byte of a word, counted in text order, the lowest bit set in bits is in.
int ByteOf(uint64_t bits) {
  int byte = std::countr_zero(bits) / 8;
  return std::endian::native == std::endian::little ? byte : 7 - byte;
}

}  // namespace

NameMatcher::NameMatcher(std::string_view typed) : typed_(UpperText(std::string(typed))) {
  if (typed_.empty()) return;
  firstCase_ = CaseBits(typed_.front());
  first_ = (kEveryByte * static_cast<uint8_t>(typed_.front())) | firstCase_;
  lastCase_ = CaseBits(typed_.back());
  last_ = (kEveryByte * static_cast<uint8_t>(typed_.back())) | lastCase_;
}

bool NameMatcher::MatchAt(const char* at) const {
  for (size_t i = 0; i < typed_.size(); ++i)
    if (UpperChar(at[i]) != typed_[i]) return false;
  return true;
}

// Start positions are tried eight at a time on the first and the last letter, a
// word of the text against each; only a start where both agree is compared whole.
// Comparing at every start byte by byte made the search cost three reads of the file.
bool NameMatcher::Matches(std::string_view text) const {
  const size_t m = typed_.size();
  if (m == 0) return true;
  if (m > text.size()) return false;
  const char* s = text.data();
  const size_t starts = text.size() - m + 1;
  if (starts < 8) {
    for (size_t p = 0; p < starts; ++p)
      if (MatchAt(s + p)) return true;
    return false;
  }
  // A word at the last letter ends 7 bytes past its start, so the last word of
  // starts overlaps the one before rather than reading past the text.
  for (size_t p = 0;; p += 8) {
    if (p + 8 > starts) p = starts - 8;
    uint64_t differ =
        ((Word(s + p) | firstCase_) ^ first_) | ((Word(s + p + m - 1) | lastCase_) ^ last_);
    for (uint64_t bits = ZeroBytes(differ); bits != 0; bits &= bits - 1)
      if (MatchAt(s + p + ByteOf(bits))) return true;
    if (p + 8 == starts) return false;
  }
}

bool ContainsIgnoringCase(std::string_view haystack, std::string_view needle) {
  return NameMatcher(needle).Matches(haystack);
}

bool FindTarget(std::string& name) {
  ModuleState& m = Module();
  m.RefusedSelf = false;
  RecordReader reader(m.PlayerFile);
  // 32-bit, so that records past 255 are reached and numbered rightly.
  int32_t counter = 0;
  const NameMatcher matcher(name);
  for (const PlayerRecord* record; (record = reader.Next()) != nullptr; ++counter) {
    if (!matcher.Matches(record->NameView())) continue;
    m.TargetPlayer = *record;
    std::string stored = m.TargetPlayer.Name();
    DoorSetColor(2);
    DoorWriteLn("", 1);
    DoorWrite(" You mean ");
    DoorSetColor(14);
    DoorWrite(CapitaliseName(stored));
    DoorSetColor(2);
    DoorWrite(" ? (Y/N)");
    if (!AskYesNo()) continue;
    if (UpperText(m.PlayerHandle) == UpperText(stored)) {
      DoorWriteLn("", 1);
      DoorWriteLn(" No , you can't do this yourself.", 1);
      m.RefusedSelf = true;
      DoorGetKey();
      return false;
    }
    name = stored;
    m.TargetIndex = counter;
    return true;
  }
  return false;
}
