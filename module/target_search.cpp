#include "module/target_search.h"

#include <bit>
#include <cstring>

#include "door/door_output.h"
#include "door/key_input.h"
#include "door/text_utils.h"
#include "module/module_state.h"
#include "platform/process/event_loop.h"

namespace module {

using namespace door;

namespace {

constexpr int32_t kRecordsBetweenLooks = 4096;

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

using Bytes16 = NameMatcher::Bytes16;
// The same sixteen bytes seen as two words, to test them without a trip to memory.
using Words2 = uint64_t __attribute__((vector_size(16)));
constexpr size_t kLanes = sizeof(Bytes16);

// Bit 5 is all that tells a-z from A-Z: forced on, either case of a letter gives
// the same byte. Only letters get it, so the test stays exact for other bytes.
uint8_t CaseBit(char c) {
  return c >= 'A' && c <= 'Z' ? 0x20 : 0;
}

Bytes16 Load(const char* bytes) {
  Bytes16 v;
  std::memcpy(&v, bytes, sizeof v);
  return v;
}

// Which byte of a word, counted in text order, the lowest bit set in bits is in.
int ByteOf(uint64_t bits) {
  int byte = std::countr_zero(bits) / 8;
  return std::endian::native == std::endian::little ? byte : 7 - byte;
}

}  // namespace

NameMatcher::NameMatcher(std::string_view typed) : typed_(UpperText(std::string(typed))) {
  if (typed_.empty()) return;
  const size_t places[] = {0, typed_.size() / 2, typed_.size() - 1};
  for (int i = 0; i < 3; ++i) {
    uint8_t caseBit = CaseBit(typed_[places[i]]);
    probes_[i].at = places[i];
    probes_[i].case_bits = Bytes16{} + caseBit;
    probes_[i].bytes = Bytes16{} + static_cast<uint8_t>(typed_[places[i]] | caseBit);
  }
}

bool NameMatcher::MatchAt(const char* at) const {
  for (size_t i = 0; i < typed_.size(); ++i)
    if (UpperChar(at[i]) != typed_[i]) return false;
  return true;
}

// Sixteen start positions at a time are tried on three of the typed bytes (the
// first, the middle and the last), a lane per start; only a start where all three
// agree is compared whole. Comparing at every start byte by byte made the search
// cost three reads of the file. The loads run up to kPadding bytes past the text.
bool NameMatcher::MatchesPadded(const char* s, size_t size) const {
  const size_t m = typed_.size();
  if (m == 0) return true;
  if (m > size) return false;
  const size_t starts = size - m + 1;
  for (size_t p = 0; p < starts; p += kLanes) {
    Bytes16 same = ~Bytes16{};
    for (const Probe& probe : probes_)
      same &= ((Load(s + p + probe.at) | probe.case_bits) == probe.bytes);
    Words2 lanes = reinterpret_cast<Words2>(same);
    if ((lanes[0] | lanes[1]) == 0) continue;
    for (size_t half = 0; half < 2; ++half)
      for (uint64_t bits = lanes[half] & 0x8080808080808080; bits != 0; bits &= bits - 1) {
        size_t start = p + half * 8 + ByteOf(bits);
        if (start < starts && MatchAt(s + start)) return true;
      }
  }
  return false;
}

bool NameMatcher::Matches(std::string_view text) const {
  char stack[kMaxText + kPadding];
  std::string longer;  // only for a text longer than any name
  char* padded = stack;
  if (text.size() > kMaxText) {
    longer.resize(text.size() + kPadding);
    padded = longer.data();
  }
  if (!text.empty()) std::memcpy(padded, text.data(), text.size());
  std::memset(padded + text.size(), 0, kPadding);
  return MatchesPadded(padded, text.size());
}

bool NameMatcher::Matches(const PlayerRecord& record) const {
  // The name ends by offset 80, so the record's own bytes behind it are the padding.
  static_assert(kPlayerRecordSize >= 80 + kPadding);
  std::string_view name = record.NameView();
  return MatchesPadded(name.data(), name.size());
}

bool ContainsIgnoringCase(std::string_view haystack, std::string_view needle) {
  return NameMatcher(needle).Matches(haystack);
}

bool FindTarget(std::string& name) {
  ModuleState& m = TheModule();
  m.RefusedSelf = false;
  RecordReader reader(m.PlayerFile);
  // 32-bit, so that records past 255 are reached and numbered rightly.
  int32_t counter = 0;
  const NameMatcher matcher(name);
  for (const PlayerRecord* record; (record = reader.Next()) != nullptr; ++counter) {
    // A long search still answers a signal or a hang-up within moments.
    if (counter % kRecordsBetweenLooks == kRecordsBetweenLooks - 1) platform::LookAtEvents();
    if (!matcher.Matches(*record)) continue;
    m.TargetPlayer = *record;
    std::string stored = m.TargetPlayer.Name();
    DoorSetColor(platform::TextAttribute(2));
    DoorWriteLn("", 1);
    DoorWrite(" You mean ");
    DoorSetColor(platform::TextAttribute(14));
    DoorWrite(CapitaliseName(stored));
    DoorSetColor(platform::TextAttribute(2));
    DoorWrite(" ? (Y/N)");
    if (!AskYesNo()) continue;
    // The record number decides: a handle the host game wrote with a trailing
    // blank or another spelling is still the player's own record.
    if (counter == m.PlayerIndex || UpperText(m.PlayerHandle) == UpperText(stored)) {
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

}  // namespace module
