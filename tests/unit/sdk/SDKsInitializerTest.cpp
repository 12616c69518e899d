/*
 * Checks how SDKsInitializer starts the social, analytics and attribution SDKs and what it passes
 * on to them afterwards. Init only starts things: the analytics check ends on a worker and the
 * social callback comes in a later frame, which InitAndSettle waits for. Most tests then compare
 * the calls collected in the shared SdkCallLog, whose order matters, or the flags of the
 * singleton. Statuses, login state and channel have to be set before Init. The later tests follow
 * errors into the crash reporter and resumes into the attribution SDK.
 */
#include "app/AppBehaviour.h"
#include "app/SDKsInitializer.h"

#include "engine/core/Behaviour.h"
#include "engine/core/Errors.h"
#include "engine/core/FrameTask.h"
#include "engine/core/GameObject.h"
#include "framework/core/BuildSettings.h"

#include "tests/unit/sdk/SdkFixture.h"

#include <algorithm>
#include <cctype>

namespace {

using engine::AnalyticsSdk;
using engine::AppStoreType;
using engine::DependencyStatus;
using engine::LogType;
using vela::SDKsInitializer;
using Strings = std::vector<std::string>;

class SDKsInitializerTest : public vela::test::SdkFixture {
protected:
    static SDKsInitializer& Sdks() { return SDKsInitializer::GetInstance(); }

    // Init, then the analytics check's worker and one frame for the social
    // SDK's callback.
    void InitAndSettle() {
        // The worker is waited for before the frame runs, so that the check is already over when
        // that single frame comes.
        Sdks().Init();
        AnalyticsSdk::WaitForDependencyChecks();
        RunFrames(1);
    }

    static std::shared_ptr<engine::AttributionInstance> Attribution() {
        // Asking for the instance is itself written to the call log as a GetInstance, which
        // matters to tests that compare the whole list of calls.
        return engine::AttributionSdk::GetInstance(vela::BuildSettings::Instance().attributionApiKey());
    }
};

TEST_F(SDKsInitializerTest, InitStartsTheThreeSdksInOrderAndReturnsAtOnce) {
    Sdks().Init();

    // Before any frame and before the worker is waited for, each SDK got its start call,
    // social first, then analytics, then attribution.
    Strings started;
    // Of the analytics calls only the request for the check is taken. The worker may already have
    // logged its completion by now, and counting that would make the result depend on timing.
    for (const auto& call : engine::SdkCallLog::calls()) {
        if (call.sdk == "SocialSdk" || call.sdk == "AttributionSdk" ||
            (call.sdk == "AnalyticsSdk" && call.operation == "CheckAndFixDependenciesAsync"))
            started.push_back(call.sdk + "." + call.operation);
    }
    EXPECT_EQ(started, (Strings{"SocialSdk.Init", "AnalyticsSdk.CheckAndFixDependenciesAsync",
                                "AttributionSdk.GetInstance", "AttributionSdk.SetAppStoreType",
                                "AttributionSdk.Connect"}));
    EXPECT_FALSE(Sdks().isSocialSdkInited()) << "the social SDK completes in a later frame";

    AnalyticsSdk::WaitForDependencyChecks();
    RunFrames(1);
    EXPECT_EQ(OperationsOf("SocialSdk"), (Strings{"Init", "ActivateApp"}));
    // The default instance is taken only after the check has completed, so the order of these
    // entries is part of what is tested.
    EXPECT_EQ(OperationsOf("AnalyticsSdk"), (Strings{"CheckAndFixDependenciesAsync", "DependencyCheckCompleted",
                                                     "DefaultInstance"}));
    EXPECT_EQ(OperationsOf("CrashReporter"), (Strings{"SetReportUncaughtExceptionsAsFatal"}));
    EXPECT_TRUE(engine::CrashReporter::reportUncaughtExceptionsAsFatal());
    EXPECT_TRUE(Sdks().isSocialSdkInited());
    EXPECT_TRUE(Sdks().isAnalyticsSdkInited());
    EXPECT_FALSE(Sdks().isAdsSdkInited()) << "the shell never starts the ads SDK";
    EXPECT_EQ(Attribution()->connectCount(), 1);
}

TEST_F(SDKsInitializerTest, SocialCallbacksLogTheSdkStateAndDoNotPauseTheGame) {
    // Set before Init, because the callback logs these values when the social SDK reports that it
    // is ready.
    engine::SocialSdk::Configure("app-42", "key-hash=");
    engine::SocialSdk::SetLoggedIn(true);
    engine::LogCapture log;
    InitAndSettle();
    for (const char* line : {"SocialSdk init complete callback", "SocialSdk appId: app-42",
                             "SocialSdk isInitialized: True", "SocialSdk isLoggedIn: True",
                             "SocialSdk keyHash: key-hash="}) {
        SCOPED_TRACE(line);
        EXPECT_TRUE(log.Contains(LogType::Log, line));
    }

    // False means that the SDK has covered the game with a screen of its own. The time scale must
    // stay at 1, and the last check shows that no further call is made to the SDK.
    engine::SocialSdk::SimulateGameShown(false);
    RunFrames(1);
    EXPECT_TRUE(log.Contains("SocialSdk isGameShown: False"));
    EXPECT_EQ(engine::Time::timeScale(), 1.0) << "the game is not paused for the SDK's screens";
    EXPECT_EQ(OperationsOf("SocialSdk"), (Strings{"Init", "ActivateApp"}));
}

TEST_F(SDKsInitializerTest, AFailedDependencyCheckLeavesAnalyticsNotReady) {
    // Must precede Init, which starts the check with whatever status is set.
    AnalyticsSdk::SetDependencyStatus(DependencyStatus::UnavailableMissing);
    engine::LogCapture log;
    InitAndSettle();
    EXPECT_FALSE(Sdks().isAnalyticsSdkInited());
    EXPECT_TRUE(log.Contains(LogType::Warning, "UnavailableMissing"));
    EXPECT_EQ(OperationsOf("AnalyticsSdk"), (Strings{"CheckAndFixDependenciesAsync", "DependencyCheckCompleted"}))
        << "no default instance is taken";
    // The crash reporter is set up only when analytics becomes available, so a failed check leaves
    // it without a single call.
    EXPECT_TRUE(OperationsOf("CrashReporter").empty());
    // The other two SDKs start regardless.
    EXPECT_TRUE(Sdks().isSocialSdkInited());
    EXPECT_EQ(Attribution()->connectCount(), 1);
}

TEST_F(SDKsInitializerTest, OnlyErrorLinesOfThePlatformLogBecomeNonFatalReports) {
    InitAndSettle();
    ASSERT_TRUE(Sdks().isAnalyticsSdkInited());
    struct Case {
        LogType type;
        const char* text;
        bool reported;
    };
    // Only the Error row is reported. Even Exception lines are left out here; the next test covers
    // exceptions that end a frame task.
    const Case cases[] = {
        {LogType::Error, "disk full", true},
        {LogType::Warning, "low memory", false},
        {LogType::Log, "hello", false},
        {LogType::Assert, "assertion", false},
        {LogType::Exception, "thrown", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // Empties the list for each case, otherwise the report of the first row would still be
        // there for the rows that expect none.
        engine::CrashReporter::ResetForTesting();
        engine::Debug::Log(c.type, c.text);
        auto reports = engine::CrashReporter::nonFatalReports();
        if (c.reported) {
            // The whole text is compared: the prefix, the message, then ", stackTrace: " with
            // nothing behind it, since the line is logged without a stack.
            EXPECT_EQ(reports, (Strings{std::string(SDKsInitializer::kLogErrorReportPrefix) + c.text + ", stackTrace: "}));
        } else {
            EXPECT_TRUE(reports.empty());
        }
    }
}

TEST_F(SDKsInitializerTest, AFrameTaskEndedByAnExceptionBecomesANonFatalReport) {
    InitAndSettle();
    ASSERT_TRUE(Sdks().isAnalyticsSdkInited());
    engine::CrashReporter::ResetForTesting();
    // Adds nothing to Behaviour; it is only there to own the task.
    struct Host : engine::Behaviour {};
    auto host = engine::GameObject::Create("TaskHost")->AddComponent<Host>();
    // The lambda is called on the spot and is gone while the task waits for its next frame. It
    // captures nothing, and must not, because a capture would dangle once the task resumes.
    host->StartFrameTask([]() -> engine::FrameTask {
        co_await engine::NextFrame{};
        throw engine::InvalidOperationException("level data missing");
    }());
    // The task throws only after waiting for a frame, so one frame might not be enough to see the
    // report.
    RunFrames(2);
    auto reports = engine::CrashReporter::nonFatalReports();
    // Exactly one: the exception must not come in a second time by way of the log. It is fatal
    // because the report is read by index next.
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_NE(reports[0].find("level data missing"), std::string::npos) << reports[0];
}

TEST_F(SDKsInitializerTest, ErrorLinesBeforeAnalyticsIsReadyBecomeWarnings) {
    // The listener is in place at once; the check has not completed yet.
    AnalyticsSdk::SetDependencyStatus(DependencyStatus::UnavailableUpdating);
    Sdks().Init();
    AnalyticsSdk::WaitForDependencyChecks();
    // Begun right before the error, so the single warning expected below is the one made from it.
    engine::LogCapture log;
    engine::Debug::LogError("socket closed");
    EXPECT_TRUE(engine::CrashReporter::nonFatalReports().empty());
    const auto warnings = log.Messages(LogType::Warning);
    // The warning is a log line too. Finding just one shows that it doesn't set off another.
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].find("socket closed"), std::string::npos);
}

TEST_F(SDKsInitializerTest, ResumingConnectsTheAttributionSdkAgainPausingDoesNot) {
    InitAndSettle();
    auto attribution = Attribution();
    ASSERT_EQ(attribution->connectCount(), 1);
    struct Step {
        bool pauseStatus;
        int connectsAfter;
    };
    // A pause leaves the count alone and each resume adds one: from 1 it goes 1, 2, 2, 3, 4. The
    // last two steps are resumes in a row, so a resume connects even without a pause before it.
    const Step steps[] = {{true, 1}, {false, 2}, {true, 2}, {false, 3}, {false, 4}};
    for (const auto& s : steps) {
        SCOPED_TRACE(s.connectsAfter);
        Sdks().OnAppPause(s.pauseStatus);
        EXPECT_EQ(attribution->connectCount(), s.connectsAfter);
        // The store type is the one the fixture's configuration leads to, and must hold after
        // every step.
        EXPECT_EQ(attribution->appStoreType(), AppStoreType::GooglePlay);
    }
}

TEST_F(SDKsInitializerTest, ThePlatformsPauseNotificationsReachTheAttributionSdkThroughTheAppHook) {
    InitAndSettle();
    auto behaviour = vela::UpdateBehaviour::Create<vela::AppBehaviour>("AppBehaviour", true);
    // Completes the path under test: the platform's pause reaches AppBehaviour, which raises
    // onAppPause, which calls OnAppPause on the singleton.
    behaviour->onAppPause.Add(engine::Action<bool>::Bind<&SDKsInitializer::OnAppPause>(&Sdks()));
    auto attribution = Attribution();
    engine::Application::SimulatePause(true);
    EXPECT_EQ(attribution->connectCount(), 1);
    engine::Application::SimulatePause(false);
    EXPECT_EQ(attribution->connectCount(), 2);
    // The first three calls come from Init and the last three from the resume. The GetInstance
    // between them is made by this test's own call to Attribution, so moving that call changes the
    // list.
    EXPECT_EQ(OperationsOf("AttributionSdk"),
              (Strings{"GetInstance", "SetAppStoreType", "Connect", "GetInstance", "GetInstance", "SetAppStoreType",
                       "Connect"}))
        << "a resume gets the instance for the key, sets the store type and connects, like the start";
}

TEST_F(SDKsInitializerTest, StoreTypeFollowsTheChannelName) {
    struct Case {
        const char* channelName;
        AppStoreType expected;
    };
    // The name has to match exactly: a different case or a trailing blank gives Other, as does an
    // empty name.
    const Case cases[] = {
        {"GooglePlay", AppStoreType::GooglePlay}, {"Amazon", AppStoreType::Amazon},
        {"Huawei", AppStoreType::Other},          {"", AppStoreType::Other},
        {"googleplay", AppStoreType::Other},      {"Amazon ", AppStoreType::Other},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.channelName);
        EXPECT_EQ(SDKsInitializer::AppStoreTypeOf(c.channelName), c.expected);
    }
}

TEST_F(SDKsInitializerTest, TheChannelOfTheConfigurationReachesTheAttributionSdk) {
    // Written before Init, so that the start already finds this channel.
    WriteAppConfig("Amazon");
    InitAndSettle();
    auto calls = engine::SdkCallLog::calls();
    auto it = std::find_if(calls.begin(), calls.end(),
                           [](const engine::SdkCall& c) { return c.operation == "SetAppStoreType"; });
    ASSERT_NE(it, calls.end());
    // The log holds arguments as text, so this is the number of the Amazon store type; the next
    // check confirms it on the instance.
    EXPECT_EQ(it->args, (Strings{"2"}));
    EXPECT_EQ(Attribution()->appStoreType(), AppStoreType::Amazon);
}

TEST_F(SDKsInitializerTest, TheAttributionKeyComesFromTheBuildSettingsAndIsNeverLogged) {
    const std::string key = vela::BuildSettings::Instance().attributionApiKey();
    ASSERT_EQ(key.size(), 32u);
    // The cast is needed because isupper and isdigit are undefined for negative values, which a
    // plain char may have.
    EXPECT_TRUE(std::all_of(key.begin(), key.end(),
                            [](char ch) { return std::isupper(static_cast<unsigned char>(ch)) || std::isdigit(static_cast<unsigned char>(ch)); }));
    // Begun before Init and kept through a resume, so it hears both paths that hand the key to the
    // SDK. Each of them connects once, which makes the count of 2 below.
    engine::LogCapture log;
    InitAndSettle();
    Sdks().OnAppPause(false);
    EXPECT_EQ(Attribution()->apiKey(), key);
    EXPECT_EQ(Attribution()->connectCount(), 2) << "the same instance, for the same key";
    EXPECT_FALSE(log.Contains(key));
}

} // namespace
