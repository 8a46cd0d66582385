#pragma once

namespace module {

// The forest's two hidden key sequences. Never shown anywhere. The first key is
// compared after turning it to upper case, the following keys exactly, so each
// first letter is written here in upper case and the rest in lower case. The two
// first keys must differ from each other and from E and L.
inline constexpr const char* kCounterBonusSequence = "Zork";  // BonusCounter + 1000
inline constexpr const char* kGoldBonusSequence = "Gem";      // Gold + 50000

}  // namespace module
