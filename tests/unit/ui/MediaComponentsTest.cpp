/*
 * Takes the audio, image, animator and skeleton components through short sequences of calls and
 * reads back the state they report. Time moves only through RunFrames, which is given a fixed
 * step, so each expected position can be worked out as frames times step. Many checks build on the
 * ones before them: a component keeps its clip, position or animation between steps, so the order
 * inside a test matters.
 */
#include "UiTestScene.h"

#include "engine/anim/Animator.h"
#include "engine/anim/SkeletonAnimation.h"
#include "engine/assets/AudioClip.h"
#include "engine/assets/SkeletonData.h"
#include "engine/assets/Sprite.h"
#include "engine/assets/Texture2D.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Debug.h"
#include "engine/core/Time.h"
#include "engine/ui/RawImage.h"
#include "engine/ui/layout/LayoutUtility.h"

namespace {

using engine::AudioClip;
using engine::AudioSource;
using engine::Engine;
using engine::Vector2;

class MediaComponentsTest : public uitest::UiScene {};

// A clip of 1.5 s (66150 frames at 44.1 kHz); frames of 0.25 s.
TEST_F(MediaComponentsTest, AudioPlayingStateAcrossTheClipLength) {
    auto source = engine::GameObject::Create("Source")->AddComponent<AudioSource>();
    auto clip = std::make_shared<AudioClip>("Click", 66150, 1, 44100);
    ASSERT_DOUBLE_EQ(clip->length(), 1.5);
    source->SetClip(clip);
    EXPECT_FALSE(source->isPlaying());

    // One source goes through all the steps, so each starts from the state the last one left. A
    // frame count of 0 checks the effect of the call itself before time moves.
    struct Step {
        const char* what;
        std::function<void()> act;
        int frames;
        bool playing;
        double time;
    } steps[] = {
        {"play", [&] { source->Play(); }, 0, true, 0},
        {"a second in", [] {}, 4, true, 1.0},
        {"paused: not playing, the position held", [&] { source->Pause(); }, 2, false, 1.0},
        {"un-paused: on from there", [&] { source->UnPause(); }, 1, true, 1.25},
        {"past the clip's length: ended", [] {}, 1, false, 1.5},
        {"play again: from the start", [&] { source->Play(); }, 1, true, 0.25},
        {"stopped", [&] { source->Stop(); }, 1, false, 0},
        {"looping plays on past the length", [&] { source->SetLoop(true); source->Play(); }, 7, true, 0.25},
        {"disabling stops", [&] { source->SetEnabled(false); }, 0, false, 0},
        {"enabling plays again (play on awake)", [&] { source->SetEnabled(true); }, 0, true, 0},
        {"another clip stops it", [&] { source->SetClip(std::make_shared<AudioClip>("Other", 100, 1, 100)); }, 0, false, 0},
    };
    for (auto& s : steps) {
        SCOPED_TRACE(s.what);
        s.act();
        Engine::Instance().RunFrames(s.frames, 0.25);
        EXPECT_EQ(source->isPlaying(), s.playing);
        EXPECT_NEAR(source->time(), s.time, 1e-9);
    }
    // Volume is limited to 1 at the top.
    source->SetVolume(2);
    EXPECT_EQ(source->volume(), 1);
}

TEST_F(MediaComponentsTest, ImageAndRawImageNativeSizes) {
    auto canvas = MakeCanvas("Canvas");
    auto texture = std::make_shared<engine::Texture2D>("Atlas", 256, 128);
    auto sprite = std::make_shared<engine::Sprite>("Icon", texture, engine::Rect(0, 0, 64, 32), Vector2(0.5f, 0.5f));
    auto image = MakeImage("Icon", canvas->transform(), {0, 0}, {10, 10});
    EXPECT_EQ(engine::LayoutUtility::GetPreferredWidth(*image->rectTransform()), 0) << "no sprite";
    image->SetSprite(sprite);
    // The preferred size is that of the sprite's own 64 x 32 area, not of the 256 x 128 texture it
    // is cut from.
    EXPECT_EQ(engine::LayoutUtility::GetPreferredWidth(*image->rectTransform()), 64);
    EXPECT_EQ(engine::LayoutUtility::GetPreferredHeight(*image->rectTransform()), 32);
    image->SetNativeSize();
    EXPECT_EQ(image->rectTransform()->rect().size(), Vector2(64, 32));
    image->SetType(engine::Image::Type::Filled);
    // Values outside 0..1 are clamped to the nearer end and not rejected.
    image->SetFillAmount(1.7f);
    EXPECT_EQ(image->fillAmount(), 1);
    image->SetFillAmount(-1);
    EXPECT_EQ(image->fillAmount(), 0);

    auto raw = MakeRect("Raw", canvas->transform(), {0, 0}, {10, 10})->gameObject()->AddComponent<engine::RawImage>();
    raw->SetTexture(texture);
    // The native size is the part of the texture shown: half of 256 wide and all of 128 high gives
    // 128 x 128.
    raw->SetUvRect({0, 0, 0.5f, 1});
    raw->SetNativeSize();
    EXPECT_EQ(raw->rectTransform()->rect().size(), Vector2(128, 128));
}

TEST_F(MediaComponentsTest, AnimatorPlaysTheClipOfATrigger) {
    auto animator = engine::GameObject::Create("Panel")->AddComponent<engine::Animator>();
    animator->SetRuntimeAnimatorController(std::make_shared<engine::AnimatorController>(
        "Panel", std::vector<engine::AnimationClip>{{"open", 0.5f}, {"close", 0.25f}, {"open", 9}}));
    EXPECT_EQ(animator->runtimeAnimatorController()->animationClips().size(), 3u);
    EXPECT_FLOAT_EQ(animator->runtimeAnimatorController()->FindClip("open")->length, 0.5f) << "the first of a name";
    // A trigger starts the clip of the same name and is used up at once, before a frame has run.
    // One without a clip stays set, yet both are listed in firedTriggers.
    animator->SetTrigger("open");
    animator->SetTrigger("highlight");
    EXPECT_EQ(animator->firedTriggers(), (std::vector<std::string>{"open", "highlight"}));
    EXPECT_TRUE(animator->IsTriggerSet("highlight")) << "no clip takes it";
    EXPECT_FALSE(animator->IsTriggerSet("open"));
    Engine::Instance().RunFrames(2, 0.2);
    EXPECT_TRUE(animator->isPlaying());
    // Two frames of 0.2 are 0.4 s into a clip of 0.5 s: 0.4 / 0.5 = 0.8.
    EXPECT_NEAR(animator->GetCurrentStateInfo()->normalizedTime, 0.8f, 1e-5);
    // At 0.6 s the clip is over, but the state info still names it.
    Engine::Instance().RunFrames(1, 0.2);
    EXPECT_FALSE(animator->isPlaying());
    EXPECT_EQ(animator->GetCurrentStateInfo()->name, "open");
}

TEST_F(MediaComponentsTest, SkeletonsReinitialiseFromNewData) {
    auto first = engine::SkeletonData::FromJson("Hero", R"({"animations": {"idle": {}, "run": {}}})");
    auto second = engine::SkeletonData::FromJson("Boss", R"({"animations": {"roar": {}}})");
    auto canvas = MakeCanvas("Canvas");
    auto go = MakeRect("Anim", canvas->transform(), {0, 0}, {100, 100})->gameObject();
    // Kept inactive while the data and the starting animation are set, so that activation builds
    // the state with both in place.
    go->SetActive(false);
    auto graphic = go->AddComponent<engine::SkeletonGraphic>();
    graphic->SetSkeletonDataAsset(first);
    graphic->state().SetStartingAnimation("idle");
    go->SetActive(true);
    EXPECT_TRUE(graphic->valid());
    EXPECT_EQ(graphic->state().currentAnimation(), "idle");
    Engine::Instance().RunFrames(4, 0.25);
    // Four frames of 0.25 s.
    EXPECT_FLOAT_EQ(graphic->state().animationTime(), 1.0f);

    engine::LogCapture log;
    graphic->SetSkeletonDataAsset(second);
    // The argument says whether a state that is already built may be replaced. Setting new data
    // does not rebuild by itself.
    graphic->Initialize(false);
    EXPECT_EQ(graphic->state().builtFrom(), first) << "without overwrite the old state stays";
    // The starting animation is still "idle", which the new data lacks, so no animation plays and
    // a warning is logged.
    graphic->Initialize(true);
    EXPECT_EQ(graphic->state().builtFrom(), second);
    EXPECT_EQ(graphic->state().currentAnimation(), "");
    EXPECT_TRUE(log.Contains(engine::LogType::Warning, "no animation \"idle\""));
    EXPECT_TRUE(graphic->state().SetAnimation("roar", false, "test"));
    // Activation and the overwriting call count; the call that kept the old state does not.
    EXPECT_EQ(graphic->state().initializeCount(), 2);

    auto scene = engine::GameObject::Create("SceneAnim")->AddComponent<engine::SkeletonAnimation>();
    EXPECT_FALSE(scene->valid());
    // Without data this only logs a warning, and the component can be initialised again once data
    // is set.
    scene->Initialize(true);
    EXPECT_TRUE(log.Contains(engine::LogType::Warning, "no skeleton data"));
    scene->SetSkeletonDataAsset(first);
    scene->Initialize(true);
    EXPECT_TRUE(scene->valid());
}

} // namespace
