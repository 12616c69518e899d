/*
 * Checks the social, analytics, crash reporting and attribution SDK layers together with the
 * main-thread queue they share a process with. Social callbacks are held until the next frame, so
 * those tests alternate calls with RunFrame, while the analytics dependency check finishes on a
 * worker thread and is awaited through a future. What the layers were asked to do is read back
 * from SdkCallLog. All of this state is global, so the fixture resets it before and after each
 * test.
 */
#include "engine/core/Debug.h"
#include "engine/core/Engine.h"
#include "engine/core/Errors.h"
#include "engine/platform/AnalyticsSdk.h"
#include "engine/platform/AttributionSdk.h"
#include "engine/platform/CrashReporter.h"
#include "engine/core/MainThreadQueue.h"
#include "engine/platform/SdkCallLog.h"
#include "engine/platform/SocialSdk.h"

#include <gtest/gtest.h>
#include <algorithm>
#include <thread>

namespace {

using engine::AnalyticsSdk;
using engine::DependencyStatus;
using engine::SdkCallLog;
using engine::SocialSdk;
using Strings = std::vector<std::string>;

class SdkLayers : public ::testing::Test {
protected:
    void SetUp() override {
        // With a manual clock, frames advance when a test runs them, so the moment of delivery can
        // be asserted exactly.
        engine::Engine::Instance().UseManualClock();
        Reset();
    }
    void TearDown() override { Reset(); }
    static void Reset() {
        engine::Engine::Instance().Reset();
        // Queued callbacks may refer to local variables of a test that has ended, so they must be
        // dropped and not run in a later frame.
        engine::MainThreadQueue::Clear();
        SocialSdk::ResetForTesting();
        AnalyticsSdk::ResetForTesting();
        engine::CrashReporter::ResetForTesting();
        engine::AttributionSdk::ResetForTesting();
        // Cleared last, so that entries written by the resets above would not remain either.
        SdkCallLog::Clear();
    }
    static void RunFrame() { engine::Engine::Instance().RunFrames(1); }
};

TEST_F(SdkLayers, SocialInitCompletesOnTheMainThreadInTheNextFrame) {
    SocialSdk::Configure("app-123", "hash=");
    const auto mainThread = std::this_thread::get_id();
    int completed = 0;
    bool initializedInCallback = false;
    SocialSdk::Init(
        [&] {
            ++completed;
            EXPECT_EQ(std::this_thread::get_id(), mainThread);
            initializedInCallback = SocialSdk::isInitialized();
            // Succeeds only because the layer already counts as initialised when the callback
            // starts; otherwise ActivateApp would throw.
            SocialSdk::ActivateApp();
        },
        nullptr);
    EXPECT_EQ(completed, 0) << "never inside Init";
    EXPECT_FALSE(SocialSdk::isInitialized());

    RunFrame();
    EXPECT_EQ(completed, 1);
    EXPECT_TRUE(initializedInCallback);
    RunFrame();
    EXPECT_EQ(completed, 1) << "delivered once";
    EXPECT_EQ(SocialSdk::appId(), "app-123");
    EXPECT_EQ(SocialSdk::keyHash(), "hash=");
    EXPECT_FALSE(SocialSdk::isLoggedIn());
    EXPECT_EQ(SdkCallLog::OperationsOf("SocialSdk"), (Strings{"Init", "ActivateApp"}));
}

TEST_F(SdkLayers, SocialActivationBeforeInitIsRefused) {
    EXPECT_THROW(SocialSdk::ActivateApp(), engine::InvalidOperationException);
    // Both callbacks are optional. Initialisation still waits for the next frame, as the second
    // refusal shows.
    SocialSdk::Init(nullptr, nullptr);
    EXPECT_THROW(SocialSdk::ActivateApp(), engine::InvalidOperationException) << "Init has not completed yet";
    RunFrame();
    EXPECT_NO_THROW(SocialSdk::ActivateApp());
}

TEST_F(SdkLayers, SocialHideAndShowReachTheGameInTheNextFrame) {
    // This event is dropped, not kept for later, so the final list holds two values and not three.
    SocialSdk::SimulateGameShown(false); // before Init: nobody listens
    std::vector<bool> shown;
    SocialSdk::Init(nullptr, [&](bool isGameShown) { shown.push_back(isGameShown); });
    SocialSdk::SimulateGameShown(false);
    SocialSdk::SimulateGameShown(true);
    EXPECT_TRUE(shown.empty());
    RunFrame();
    EXPECT_EQ(shown, (std::vector<bool>{false, true}));
}

TEST_F(SdkLayers, MainThreadQueueRunsInOrderAndSurvivesFaultsAndResets) {
    engine::LogCapture log;
    std::vector<int> ran;
    // The first frame runs 1, logs the fault and goes on to 2. The nested post arrives while the
    // queue is being worked through, so 3 waits for the second frame.
    engine::MainThreadQueue::Post([&] {
        ran.push_back(1);
        engine::MainThreadQueue::Post([&] { ran.push_back(3); }); // waits for the next frame
    });
    engine::MainThreadQueue::Post([] { throw std::runtime_error("broken callback"); });
    engine::MainThreadQueue::Post([&] { ran.push_back(2); });
    RunFrame();
    EXPECT_EQ(ran, (std::vector<int>{1, 2}));
    EXPECT_TRUE(log.Contains(engine::LogType::Exception, "broken callback"));
    RunFrame();
    EXPECT_EQ(ran, (std::vector<int>{1, 2, 3}));

    engine::Engine::Instance().Reset(); // drops every frame hook
    // The reset removed the hook that empties the queue, so posting has to attach it again;
    // otherwise 4 would never run.
    engine::MainThreadQueue::Post([&] { ran.push_back(4); });
    RunFrame();
    EXPECT_EQ(ran, (std::vector<int>{1, 2, 3, 4}));
}

TEST_F(SdkLayers, DependencyCheckCompletesOnAWorkerThreadWithTheSetStatus) {
    const DependencyStatus statuses[] = {DependencyStatus::Available, DependencyStatus::UnavailableMissing,
                                         DependencyStatus::UnavailableUpdateRequired};
    for (DependencyStatus status : statuses) {
        SCOPED_TRACE(engine::DependencyStatusName(status));
        AnalyticsSdk::SetDependencyStatus(status);
        std::thread::id continuationThread;
        // Starts with a status that is not in the list, so a continuation that never ran cannot
        // pass for a correct one.
        DependencyStatus seen = DependencyStatus::UnavailableOther;
        // The continuation writes to locals of this loop pass by reference, so the pass must not
        // end before it has finished.
        auto done = AnalyticsSdk::CheckAndFixDependenciesAsync([&](DependencyStatus s) {
            continuationThread = std::this_thread::get_id();
            seen = s;
        });
        // Waits for the result. The continuation has finished by the time the future is ready, so
        // the variables it wrote can be read without a lock.
        EXPECT_EQ(done.get(), status);
        EXPECT_EQ(seen, status);
        EXPECT_NE(continuationThread, std::this_thread::get_id()) << "the continuation runs on the worker";
    }
    // Waits until the workers are completely done before the log is read, so that all three
    // completion entries are present.
    AnalyticsSdk::WaitForDependencyChecks();
    auto ops = SdkCallLog::OperationsOf("AnalyticsSdk");
    EXPECT_EQ(std::count(ops.begin(), ops.end(), "DependencyCheckCompleted"), 3);
}

TEST_F(SdkLayers, DependencyCheckContinuationThatThrowsIsLogged) {
    engine::LogCapture log;
    auto done = AnalyticsSdk::CheckAndFixDependenciesAsync([](DependencyStatus) {
        throw std::runtime_error("continuation failed");
    });
    // The fault stays out of the future, which still delivers the status, and it is already logged
    // when get returns.
    EXPECT_EQ(done.get(), DependencyStatus::Available);
    EXPECT_TRUE(log.Contains(engine::LogType::Exception, "continuation failed"));
}

TEST_F(SdkLayers, AnalyticsEventsAndCrashReportsAreRecorded) {
    EXPECT_EQ(AnalyticsSdk::DefaultInstance().name(), "[DEFAULT]");
    // Compares addresses: repeated calls must return the same instance, not equal copies.
    EXPECT_EQ(&AnalyticsSdk::DefaultInstance(), &AnalyticsSdk::DefaultInstance());
    AnalyticsSdk::LogEvent("Update_start");
    AnalyticsSdk::LogEvent("Update_end", {{"result", int64_t{1}}, {"gameRealtime", 1.5}, {"tag", std::string("x")}});
    auto events = AnalyticsSdk::loggedEvents();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_TRUE(events[0].parameters.empty());
    EXPECT_EQ(events[1].name, "Update_end");
    EXPECT_EQ(events[1].parameters[0], (engine::AnalyticsParameter{"result", int64_t{1}}));
    EXPECT_EQ(events[1].parameters[1], (engine::AnalyticsParameter{"gameRealtime", 1.5}));

    EXPECT_FALSE(engine::CrashReporter::reportUncaughtExceptionsAsFatal());
    engine::CrashReporter::SetReportUncaughtExceptionsAsFatal(true);
    EXPECT_TRUE(engine::CrashReporter::reportUncaughtExceptionsAsFatal());
    engine::CrashReporter::RecordNonFatal("Error: boom, stackTrace: at Main");
    EXPECT_EQ(engine::CrashReporter::nonFatalReports(), (Strings{"Error: boom, stackTrace: at Main"}));
    // Entries are filtered by layer, so the analytics calls made earlier in this test do not
    // appear.
    EXPECT_EQ(SdkCallLog::OperationsOf("CrashReporter"),
              (Strings{"SetReportUncaughtExceptionsAsFatal", "RecordNonFatal"}));
}

TEST_F(SdkLayers, AttributionInstancePerKeyConnectsWithItsStoreTypeAndKeepsTheKeyOutOfTheLog) {
    engine::LogCapture log;
    const std::string key = "ABCDEFGHIJKLMNOPQRSTUVWXYZ012345";
    auto sdk = engine::AttributionSdk::GetInstance(key);
    // The same key gives the same instance, so settings made through one handle are seen through
    // the other.
    EXPECT_EQ(sdk, engine::AttributionSdk::GetInstance(key));
    EXPECT_NE(sdk, engine::AttributionSdk::GetInstance("ANOTHERKEY"));
    EXPECT_EQ(sdk->apiKey(), key);

    sdk->SetAppStoreType(engine::AppStoreType::Amazon);
    sdk->Connect();
    sdk->Connect();
    EXPECT_EQ(sdk->appStoreType(), engine::AppStoreType::Amazon);
    EXPECT_EQ(sdk->connectCount(), 2);
    // Each lookup is logged, even when it returns an existing instance: two for the first key and
    // one for the other.
    EXPECT_EQ(SdkCallLog::OperationsOf("AttributionSdk"),
              (Strings{"GetInstance", "GetInstance", "GetInstance", "SetAppStoreType", "Connect", "Connect"}));
    // This list is not filtered by layer. Index 3 is SetAppStoreType, after the three lookups, and
    // its store type is logged as a number.
    EXPECT_EQ(SdkCallLog::calls()[3].args, (Strings{"2"}));
    EXPECT_TRUE(log.Contains("[AttributionSdk] Connect"));
    // The key must be absent from the text log as well as from the arguments of every recorded
    // call, so both are searched.
    EXPECT_FALSE(log.Contains(key));
    for (auto& call : SdkCallLog::calls())
        for (auto& arg : call.args) EXPECT_EQ(arg.find(key), std::string::npos);
}

} // namespace
