// VelaDebug as a release build sees it: Log and LogWarning are gone and their
// macro calls, arguments included, are not evaluated.
#undef VELA_DEBUG_LOG
// Needed before the include, since the header leaves out Log and LogWarning according to this
// value.
#define VELA_DEBUG_LOG 0
#include "framework/core/VelaDebug.h"

#include "engine/core/Debug.h"

#include <gtest/gtest.h>

namespace {

using engine::LogCapture;
using engine::LogType;
using vela::VelaDebug;

// Inside a requires expression on a template parameter, a missing member makes the concept false
// instead of breaking the build, which is what lets the assertions below test for absence.
template <class D>
concept HasLog = requires(D d) { d.Log(1); };
template <class D>
concept HasLogWarning = requires(D d) { d.LogWarning(1); };
template <class D>
concept HasLogNecessary = requires(D d) { d.LogNecessary(1); };

static_assert(!HasLog<VelaDebug>, "Log must not exist in a release build");
static_assert(!HasLogWarning<VelaDebug>, "LogWarning must not exist in a release build");
// The positive check shows that this pattern can be satisfied, so the two negative ones do not
// hold merely because the call is malformed.
static_assert(HasLogNecessary<VelaDebug>);

// The macros drop the calls to this function, and without the attribute the compiler could warn
// that it is unused.
[[maybe_unused]] int SideEffect(int& counter) { return ++counter; }

TEST(VelaDebugRelease, RemovedCallsDoNotEvaluateTheirArguments) {
    VelaDebug debug("t");
    LogCapture capture;
    int evaluated = 0;
    VELA_LOG(debug, SideEffect(evaluated));
    VELA_LOG_WARNING(debug, {SideEffect(evaluated), 2});
    // Not even the logger expression is evaluated.
    VELA_LOG((++evaluated, debug), "x");
    // Would be 3 if the three increments above had run.
    EXPECT_EQ(evaluated, 0);
    EXPECT_TRUE(capture.Messages().empty());
}

TEST(VelaDebugRelease, NecessaryOperationsAndErrorsStillWrite) {
    VelaDebug debug("t");
    LogCapture capture;
    debug.LogNecessary("a");
    debug.LogWarningNecessary({"b", "c"});
    debug.LogError("d");
    auto entries = capture.entries();
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].type, LogType::Log);
    EXPECT_EQ(entries[0].message, "ta");
    EXPECT_EQ(entries[1].type, LogType::Warning);
    EXPECT_EQ(entries[1].message, "tb, c");
    EXPECT_EQ(entries[2].type, LogType::Error);
    EXPECT_EQ(entries[2].message, "td");
}

} // namespace
