#pragma once
// Finding a service's victim in Player.Dat by part of a name.
#include <string>
#include <string_view>

// Capital initials: the first character and every character behind a blank up,
// other letters A-Z down.
std::string CapitaliseName(const std::string& name);
// True when needle occurs in haystack, a-z and A-Z taken as the same.
bool ContainsIgnoringCase(std::string_view haystack, std::string_view needle);

// Searches the open PlayerFile from record 0 and asks about each match. On a
// victim: name := its stored Name, TargetPlayer and TargetIndex set, true.
bool FindTarget(std::string& name);
