#include "fakes/headless_display.h"

namespace {

const auto* const kHeadless = ::testing::AddGlobalTestEnvironment(new fakes::HeadlessDisplay);

}  // namespace
