#pragma once
// Finding a service's victim in Player.Dat by part of a name.
#include <cstdint>
#include <string>
#include <string_view>

#include "module/player_file.h"

namespace module {

// Capital initials: the first character and every character behind a blank up,
// other letters A-Z down.
std::string CapitaliseName(const std::string& name);
// The typed part of a name, folded once, matched against any number of names.
class NameMatcher {
 public:
  // Sixteen bytes as one value: GCC and Clang turn its operations into the
  // machine's vector instructions (SSE2 on x86-64), plain ones where it has none.
  using Bytes16 = uint8_t __attribute__((vector_size(16)));

  explicit NameMatcher(std::string_view typed);
  // True when the typed text occurs in text, a-z and A-Z taken as the same.
  bool Matches(std::string_view text) const;
  // The same for a record's Name, without a copy.
  bool Matches(const PlayerRecord& record) const;

 private:
  // How far past the text a search may read: a start plus a typed byte's offset
  // stays inside the text, and a load there takes 16 bytes.
  static constexpr size_t kPadding = 16;

  bool MatchesPadded(const char* s, size_t size) const;
  bool MatchAt(const char* at) const;

  std::string typed_;  // in capitals
  // A typed byte looked for at offset `at` of a start, in every lane: with the bit
  // that tells a letter's two cases apart set, and that bit (0 where no letter).
  struct Probe {
    size_t at = 0;
    Bytes16 case_bits{};
    Bytes16 bytes{};
  };
  Probe probes_[3];
};

// True when needle occurs in haystack, a-z and A-Z taken as the same.
bool ContainsIgnoringCase(std::string_view haystack, std::string_view needle);

// Searches the open PlayerFile from record 0 and asks about each match. On a
// victim: name := its stored Name, TargetPlayer and TargetIndex set, true.
bool FindTarget(std::string& name);

}  // namespace module
