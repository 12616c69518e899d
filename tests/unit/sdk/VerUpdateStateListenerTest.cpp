/*
 * Checks that a resource update is reported in two places at once: as Java calls to the analytics
 * plug-in and as events in the analytics SDK's own log. The set-up starts the SDKs, waits for the
 * dependency checks, runs a frame and then clears the recorded Java calls, so start-up traffic
 * stays out of the comparison. The test then drives the listener through its interface and
 * compares both records.
 */
#include "app/SDKsInitializer.h"
#include "app/VerUpdateStateListener.h"

#include "tests/unit/sdk/SdkFixture.h"

namespace {

using engine::AnalyticsParameter;

class VerUpdateStateListenerTest : public vela::test::SdkFixture {
protected:
    void SetUp() override {
        SdkFixture::SetUp();
        vela::SDKsInitializer::GetInstance().Init();
        engine::AnalyticsSdk::WaitForDependencyChecks();
        RunFrames(1);
        engine::JavaRuntime::ClearCalls();
    }

    // Each DotEvent the plug-in got: its name and its "result", or -1 without one.
    static std::vector<std::pair<std::string, int>> PluginEvents() {
        // The -1 marks a missing "result" and cannot be confused with the real results used here,
        // 0 and 1. The second argument is parsed as JSON, so the helper fits only events sent with
        // one.
        std::vector<std::pair<std::string, int>> out;
        for (const auto& call : engine::JavaRuntime::CallsOf(engine::kJavaAnalyticsPluginClassName)) {
            if (call.methodName != "DotEvent") continue;
            auto json = nlohmann::json::parse(call.args.at(1).AsString());
            out.emplace_back(call.args.at(0).AsString(), json.value("result", -1));
        }
        return out;
    }

    vela::VerUpdateStateListener listener;
};

TEST_F(VerUpdateStateListenerTest, AnUpdateRecordsItsStartThenItsEndWithTheResult) {
    struct Case {
        const char* name;
        int32_t result;
    };
    for (const auto& c : {Case{"success", 1}, Case{"failure", 0}}) {
        SCOPED_TRACE(c.name);
        // Both cases share one fixture, so both records are emptied here; otherwise the second
        // pass would also find the first pass's two events.
        engine::JavaRuntime::ClearCalls();
        engine::AnalyticsSdk::ResetForTesting();
        vela::IVerUpdateStateListener& asListener = listener;
        asListener.OnResUpdateStart();
        asListener.OnResUpdateEnd(c.result);
        EXPECT_EQ(PluginEvents(), (std::vector<std::pair<std::string, int>>{{"Update_start", -1}, {"Update_end", c.result}}));
        auto logged = engine::AnalyticsSdk::loggedEvents();
        ASSERT_EQ(logged.size(), 2u);
        EXPECT_EQ(logged[0].name, "Update_start");
        EXPECT_EQ(logged[1].name, "Update_end");
        EXPECT_EQ(logged[1].parameters.at(0), (AnalyticsParameter{"result", int64_t{c.result}}));
    }
}

} // namespace
