// The build decides whether VelaDebug's Log and LogWarning write: builds
// without NDEBUG (the Debug configuration) get VELA_DEBUG_LOG=1 from the
// framework target, release builds drop the calls. The two variants of the
// type itself are tested in executables of their own (framework_core_debuglog,
// framework_core_releaselog), since one program holds one definition of it.
#include "framework/core/VelaDebug.h"

#include "engine/core/Debug.h"

#include <gtest/gtest.h>

namespace {

TEST(DebugLogSwitch, DebugBuildsWriteVelaLogLinesAndReleaseBuildsDropThem) {
    vela::VelaDebug debug("Switch");
    engine::LogCapture capture;
    VELA_LOG(debug, "progress");
    VELA_LOG_WARNING(debug, "slow");
    debug.LogError("broken");
#ifdef NDEBUG
    const size_t expected = 1;
#else
    const size_t expected = 3;
#endif
    EXPECT_EQ(capture.Messages().size(), expected);
    EXPECT_EQ(capture.Messages(engine::LogType::Error).size(), 1u) << "errors are written in every build";
}

} // namespace
