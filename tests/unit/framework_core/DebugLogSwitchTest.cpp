// The build decides whether Log and LogWarning exist: builds without NDEBUG
// (the Debug configuration) get VELA_DEBUG_LOG=1 from the framework target.
#include "framework/core/VelaDebug.h"

#include <gtest/gtest.h>

namespace {

TEST(DebugLogSwitch, FollowsTheBuildConfiguration) {
#ifdef NDEBUG
    EXPECT_EQ(VELA_DEBUG_LOG, 0);
#else
    EXPECT_EQ(VELA_DEBUG_LOG, 1);
#endif
}

} // namespace
