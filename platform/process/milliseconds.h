#pragma once
// A span of time in milliseconds, as the waits and pauses take it.
#include "platform/process/unit.h"

namespace platform {

struct MillisecondsTag : AmountTag {};
using Milliseconds = Unit<MillisecondsTag, int>;

// A wait without a time limit.
inline constexpr Milliseconds kNoTimeLimit{-1};

}  // namespace platform
