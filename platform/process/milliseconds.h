#pragma once
// A span of time in milliseconds, as the waits and pauses take it.
#include "platform/process/unit.h"

namespace platform {

struct MillisecondsTag {
  static constexpr UnitKind kKind = UnitKind::kAmount;
};
using Milliseconds = Unit<MillisecondsTag, int>;

// A wait without a time limit.
inline constexpr Milliseconds kNoTimeLimit{-1};

}  // namespace platform
