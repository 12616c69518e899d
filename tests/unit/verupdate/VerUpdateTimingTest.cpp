// The orchestrator's waits on the manual clock with the scripted transport:
// the player's choice may come at any time, a slow version check or manifest
// ends as "nothing to update", and Finish always comes.
#include "app/VerUpdateTargetInfoFetcher.h"
#include "engine/core/Behaviour.h"
#include "engine/core/Debug.h"
#include "engine/core/GameObject.h"
#include "framework/assets/IntegrityUtility.h"
#include "framework/verupdate/VerUpdate.h"
#include "framework/verupdate/VerUpdateCurInfoFetcher.h"
#include "framework/verupdate/VerUpdatePathUtility.h"
#include "tests/support/TestResources.h"
#include "tests/support/VerUpdateRecorders.h"
#include "tests/unit/verupdate/VerUpdateFixture.h"

#include <nlohmann/json.hpp>

namespace {

using vela::VerUpdatePhase;

class VerUpdateTimingTest : public vela::test::VerUpdateTest {
protected:
    void SetUp() override {
        VerUpdateTest::SetUp();
        // Created only after the base SetUp, because that resets the engine. The host is what
        // Start hands the update's frame task to.
        host = engine::GameObject::Create("Boot")->AddComponent<engine::Behaviour>();
        // The built-in resources stand at 1.0.5, so the 1.0.6 that Offer announces is newer.
        WriteBuiltInManifest(vela::test::ManifestTextOf("1.0.5", {}));
    }
    void TearDown() override {
        // The test lets go of its reference to the host before the base resets the engine.
        host.reset();
        VerUpdateTest::TearDown();
    }

    // The service offers `force` and a resource version 1.0.6 whose manifest answers after `manifestDelay`.
    void Offer(const nlohmann::json& force, double answerDelay, double manifestDelay) {
        file = vela::test::MakeTestRes("RawFiles/a.txt", "a");
        const std::string text = vela::test::ManifestTextOf("1.0.6", {file});
        net->Respond(std::string(kResUpdateURL) + "/GP/m.txt", engine::ScriptedResponse::Ok(text).After(manifestDelay));
        // The signature and the resource file answer without a delay, so manifestDelay alone
        // decides how long the manifest step waits.
        net->Respond(std::string(kResUpdateURL) + "/GP/m.txt.sig",
                     engine::ScriptedResponse::Ok(vela::test::DevSignatureOf(text)));
        net->Respond(std::string(kResUpdateURL) + "/GP/" + file.name(), engine::ScriptedResponse::Ok(file.content));
        // Despite its key, md5_pro carries a CRC-32, sent as decimal text. It is taken over the
        // same bytes that the manifest URL serves, so the two agree.
        int64_t crc = vela::IntegrityUtility::CalcCrc32(engine::Bytes(text.begin(), text.end()));
        nlohmann::json hot = {{"hot_version", "1.0.6"}, {"md5_ver", "m.txt"}, {"md5_pro", std::to_string(crc)}};
        nlohmann::json body = {{"code", 1000}, {"data", {{"force", force}, {"hot", hot}}}};
        net->Respond(std::string(kFetchUpdateURL) + "/ver/update", engine::ScriptedResponse::Ok(body.dump()).After(answerDelay));
    }
    void Start() {
        auto& update = vela::VerUpdate::GetInstance();
        // The tiper is passed as a raw pointer to a fixture member, while displayer and listener
        // are shared. All three must be in place before Start, which is why a test that replaces a
        // recorder does so first.
        update.Init(std::make_shared<vela::VerUpdateCurInfoFetcher>(), std::make_shared<vela::VerUpdateTargetInfoFetcher>(),
                    &tiper, nullptr, displayer, listener);
        task = host->StartFrameTask(update.DoStart());
    }
    bool Finished() const { return !task.IsRunning(); }

    engine::LogCapture log;
    std::shared_ptr<engine::Behaviour> host;
    vela::test::TestRes file;
    vela::test::RecordingTiper tiper;
    std::shared_ptr<vela::test::RecordingDisplayer> displayer = std::make_shared<vela::test::RecordingDisplayer>();
    std::shared_ptr<vela::test::RecordingListener> listener = std::make_shared<vela::test::RecordingListener>();
    engine::FrameTaskHandle task;
};

TEST_F(VerUpdateTimingTest, TheAppUpdateTipWaitsForThePlayerWithoutLimit) {
    tiper.appChoice.reset(); // the player has not chosen yet
    Offer({{"update_version", "1.1.0"}, {"update_type", 1}, {"reward", nlohmann::json::object()}, {"notice_info", "n"}}, 0.5, 0.5);
    Start();
    // 600 seconds are 6000 frames of 0.1 s, far beyond the five seconds that end the network waits
    // in the test below.
    RunSeconds(600);
    EXPECT_FALSE(Finished());
    EXPECT_EQ(displayer->phases.back(), VerUpdatePhase::CheckAppUpdate);
    ASSERT_TRUE(tiper.pending);

    // Answers the tip with "no". Only now does the task move on, and it then has 30 seconds for
    // the whole resource update.
    tiper.pending(false);
    ASSERT_TRUE(RunUntil([&] { return Finished(); }, 30));
    EXPECT_EQ(listener->events, (std::vector<std::string>{"start", "end 1"})) << "ignoring the app update goes on to the resources";
    EXPECT_EQ(displayer->phases.back(), VerUpdatePhase::Finish);
}

TEST_F(VerUpdateTimingTest, SlowServersEndInFinishWithoutAnUpdate) {
    struct Case {
        const char* name;
        double answerDelay;
        double manifestDelay;
        // The listener hears nothing when the version check itself times out; once the manifest
        // step is reached it gets a start and an end with 0.
        std::vector<std::string> events;
        VerUpdatePhase lastBeforeFinish;
    } cases[] = {
        {"the version check takes longer than 5 seconds", 8, 0.5, {}, VerUpdatePhase::CheckAppUpdate},
        {"the manifest takes longer than 5 seconds", 0.5, 8, {"start", "end 0"}, VerUpdatePhase::DownloadTargetManifestTxt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // gtest has already run SetUp once, so each case first tears down and then sets up again.
        // This leaves one open SetUp for gtest's own TearDown at the end.
        TearDown();
        SetUp();
        // The recorders are fixture members that live through the whole test, so without new ones
        // the second case would also see the phases and events of the first.
        displayer = std::make_shared<vela::test::RecordingDisplayer>();
        listener = std::make_shared<vela::test::RecordingListener>();
        Offer(false, c.answerDelay, c.manifestDelay);
        Start();
        ASSERT_TRUE(RunUntil([&] { return Finished(); }, 60));
        // With a five-second limit the first case ends near 5 s and the second near 0.5 + 5 = 5.5
        // s. The bound of 7 lies below the 8 s of the slow answer, so it holds only if the wait
        // was cut off.
        EXPECT_LT(engine::Time::time(), 7.0);
        EXPECT_EQ(listener->events, c.events);
        ASSERT_GE(displayer->phases.size(), 2u);
        // The last entry is Finish, so the one before it tells which step gave up. The size check
        // above keeps this index in range.
        EXPECT_EQ(displayer->phases[displayer->phases.size() - 2], c.lastBeforeFinish);
        EXPECT_EQ(displayer->phases.back(), VerUpdatePhase::Finish);
        EXPECT_FALSE(engine::File::Exists(vela::VerUpdatePathUtility::persistentVersionedResManifestPath()));
    }
}

} // namespace
