#pragma once
// Finding a service's victim in Player.Dat by part of a name.
#include <cstdint>
#include <string>
#include <string_view>

// Capital initials: the first character and every character behind a blank up,
// other letters A-Z down.
std::string CapitaliseName(const std::string& name);
// The typed part of a name, folded once, matched against any number of names.
class NameMatcher {
 public:
  explicit NameMatcher(std::string_view typed);
  // True when the typed text occurs in text, a-z and A-Z taken as the same.
  bool Matches(std::string_view text) const;

 private:
  bool MatchAt(const char* at) const;

  std::string typed_;  // in capitals
  // The first and the last typed byte repeated across a word, with the bit that
  // tells a letter's two cases apart set (and that bit alone, where it is a letter).
  uint64_t firstCase_ = 0, first_ = 0, lastCase_ = 0, last_ = 0;
};

// True when needle occurs in haystack, a-z and A-Z taken as the same.
bool ContainsIgnoringCase(std::string_view haystack, std::string_view needle);

// Searches the open PlayerFile from record 0 and asks about each match. On a
// victim: name := its stored Name, TargetPlayer and TargetIndex set, true.
bool FindTarget(std::string& name);
