/*
 * Checks how the bridge turns C++ calls into static calls on the Java analytics plug-in. One test
 * runs a table of operations and compares the recorded Java call with the expected method and
 * arguments, then counts the plug-in's journal. Another reads the plug-in's answers back, and the
 * last leaves Android and returns to it. The bridge is a process-wide singleton, so the tests
 * clear the recorded calls or change the platform around it rather than build a new one.
 */
#include "app/VolcengineBridge.h"

#include "tests/unit/sdk/SdkFixture.h"

#include <functional>

namespace {

using engine::JavaArgs;
using vela::VolcengineBridge;

class VolcengineBridgeTest : public vela::test::SdkFixture {
protected:
    static VolcengineBridge& Bridge() { return VolcengineBridge::GetInstance(); }
};

TEST_F(VolcengineBridgeTest, EachOperationIsOneStaticCallWithItsArguments) {
    struct Case {
        const char* method;
        std::function<void()> call;
        JavaArgs args;
    };
    // Argument types count as well as values: the increment must arrive as a 32-bit integer and
    // the privacy mode as a bool. A DotEvent or StopDurationEvent called without a payload must
    // reach Java with the name alone, not with a filler second argument.
    const Case cases[] = {
        {"SetUUID", [] { Bridge().SetUUID("u-1"); }, {"u-1"}},
        {"ClearUUID", [] { Bridge().ClearUUID(); }, {}},
        {"ProfileSet", [] { Bridge().ProfileSet("k", "v"); }, {"k", "v"}},
        {"ProfileSetOnce", [] { Bridge().ProfileSetOnce("k", "v"); }, {"k", "v"}},
        {"ProfileIncrement", [] { Bridge().ProfileIncrement("level", 2); }, {"level", int32_t{2}}},
        {"ProfileAppend", [] { Bridge().ProfileAppend("k", "v"); }, {"k", "v"}},
        {"ProfileUnset", [] { Bridge().ProfileUnset("k"); }, {"k"}},
        {"DotEvent", [] { Bridge().DotEvent("e", R"({"a":1})"); }, {"e", R"({"a":1})"}},
        {"DotEvent", [] { Bridge().DotEvent("e", ""); }, {"e"}},
        {"DotEvent", [] { Bridge().DotEvent("e"); }, {"e"}},
        {"SetHeaderInfo", [] { Bridge().SetHeaderInfo("k", "v"); }, {"k", "v"}},
        {"RemoveHeaderInfo", [] { Bridge().RemoveHeaderInfo("k"); }, {"k"}},
        {"SetPrivacyMode", [] { Bridge().SetPrivacyMode(true); }, {true}},
        {"StartDurationEvent", [] { Bridge().StartDurationEvent("e"); }, {"e"}},
        {"PauseDurationEvent", [] { Bridge().PauseDurationEvent("e"); }, {"e"}},
        {"ResumeDurationEvent", [] { Bridge().ResumeDurationEvent("e"); }, {"e"}},
        {"StopDurationEvent", [] { Bridge().StopDurationEvent("e", "{}"); }, {"e", "{}"}},
        {"StopDurationEvent", [] { Bridge().StopDurationEvent("e"); }, {"e"}},
        {"SetDevToolsFloatingButtonVisible", [] { Bridge().SetDevToolsFloatingButtonVisible(false); }, {false}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.method);
        // Cleared for each row, so that the size check below proves one bridge call makes exactly
        // one Java call.
        engine::JavaRuntime::ClearCalls();
        c.call();
        auto calls = engine::JavaRuntime::CallsOf(VolcengineBridge::kJavaClassName);
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0].methodName, c.method);
        EXPECT_TRUE(calls[0].isStatic);
        EXPECT_EQ(calls[0].args, c.args);
    }
    // Clearing the recorded Java calls does not touch the journal, which starts in the fixture's
    // fresh data directory. After the loop it must hold one line per row, 19 in total, so an extra
    // or lost plug-in call shows here.
    EXPECT_EQ(Journal().size(), std::size(cases));
}

// The SSID's value is not known beforehand, so the test asks only that it is not empty and stays
// the same when read again.
TEST_F(VolcengineBridgeTest, QueriesReturnThePluginsAnswers) {
    EXPECT_EQ(Bridge().GetDID(), engine::Application::deviceUniqueIdentifier());
    EXPECT_EQ(Bridge().GetSdkVersion(), engine::DesktopAnalyticsPlugin::kSdkVersion);
    const std::string ssid = Bridge().GetSSID();
    EXPECT_FALSE(ssid.empty());
    EXPECT_EQ(Bridge().GetSSID(), ssid);
}

// DotEvent has to be the first dropped call, because the warning quotes the name of the first one.
// Two events and a query are dropped, yet one warning is logged, and the query answers with an
// empty string instead of throwing.
TEST(VolcengineBridgeOffAndroidTest, OffAndroidCallsAreDroppedWithOneWarning) {
    engine::Application::SetPlatform(engine::RuntimePlatform::LinuxPlayer);
    engine::LogCapture log;
    auto& bridge = VolcengineBridge::GetInstance();
    EXPECT_NO_THROW(bridge.DotEvent("Update_start", R"({"a":1})"));
    EXPECT_NO_THROW(bridge.DotEvent("Update_end"));
    EXPECT_EQ(bridge.GetDID(), "");
    EXPECT_EQ(log.Messages(engine::LogType::Warning).size(), 1u);
    EXPECT_TRUE(log.Contains(engine::LogType::Warning, "exists on Android only; its calls are dropped (first: DotEvent)"));
    // On Android the same process opens the plug-in at the next call.
    engine::Application::SetPlatform(engine::RuntimePlatform::Android);
    EXPECT_EQ(bridge.GetDID(), engine::Application::deviceUniqueIdentifier());
}

} // namespace
