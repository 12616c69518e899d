// The audio manager on a player whose package holds a bundle of sounds: the
// scene layout, channel reuse and volumes, the per-frame limit, the music
// channel, and sounds that cannot be loaded.
#include "framework/assets/AssetManager.h"
#include "framework/audio/AudioManager.h"

#include "tests/support/SampleAudio.h"
#include "tests/unit/framework_assets_mgr/AssetLayerFixture.h"

#include "engine/audio/AudioMixer.h"
#include "engine/core/Debug.h"
#include "engine/core/Engine.h"
#include "engine/core/Errors.h"
#include "engine/core/SceneManager.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

// libsndfile (1.2) leaks the Vorbis stream information of an Ogg file whose
// headers it refuses; the leak is in the library, not in the decoder's use of it.
extern "C" const char* __lsan_default_suppressions() { return "leak:vorbis_info_init\n"; }

namespace {

using engine::AudioMixer;
using engine::Engine;
using vela::AudioChannel;
using vela::AudioManager;
using vela::test::AudioFileKind;
using vela::test::CaptureSink;

// The clips are encoded at the mixer's own rate, so one clip sample is one output frame and clip
// lengths can be counted in engine frames: 0.01 s is 480 samples.
constexpr int kRate = AudioMixer::kFrequency;
constexpr double kFrame = 0.01; // 480 output frames


// "Audio/Click.wav": a tenth of a frame; "Audio/Tone.wav": five frames of a
// constant 0.5; "Audio/Theme.ogg": a second of a sine, for the music;
// "Audio/Broken.ogg": damaged; "Audio/Gone.wav": listed, not in the bundle.
class AudioManagerTest : public vela::test::AssetLayerFixture {
protected:
    // Builds the package in dependency order: the map and the package files are complete before
    // they are installed, and the manifest is prepared last because its bundle is itself found
    // through that map. The manual clock keeps playback times independent of how fast the test
    // runs.
    void SetUp() override {
        AssetLayerFixture::SetUp();
        Engine::Instance().UseManualClock();
        AddAppConfig(vela::ResUseMode::AllowHotUpdate, vela::BuiltInResType::Versioned);
        AddBuiltIn("AssetBundles/AssetBundles", "0001", vela::test::ManifestBundleBytes({{"audio/sounds.vbundle", {}}}));
        auto theme = vela::test::EncodeAudio(AudioFileKind::OggVorbis, 1, kRate, vela::test::Sine(kRate, 440, kRate, 0.5f));
        auto broken = theme;
        // Keeps only the first 80 bytes of the encoded file, so decoding it has to fail.
        broken.resize(80);
        // The writer is given the intact theme under the name Broken.ogg, and WithEntry then swaps
        // in the truncated bytes.
        AddBuiltIn("AssetBundles/audio/sounds.vbundle", "0002", WithEntry("Assets/GameRes/Audio/Broken.ogg", broken,
                   vela::test::BundleBytes("audio/sounds.vbundle", [&](engine::AssetBundleWriter& w) {
                       // 48 samples are a tenth of a 480-sample frame, so the click ends within
                       // the first frame it plays in.
                       w.AddAudioClip("Assets/GameRes/Audio/Click.wav",
                                      vela::test::EncodeAudio(AudioFileKind::Wav16, 1, kRate, std::vector<float>(48, 0.25f)));
                       // 2400 samples are five frames of 480. The constant level lets tests work
                       // out the mixed output by multiplying by the volume.
                       w.AddAudioClip("Assets/GameRes/Audio/Tone.wav",
                                      vela::test::EncodeAudio(AudioFileKind::Wav16, 1, kRate, std::vector<float>(2400, 0.5f)));
                       w.AddAudioClip("Assets/GameRes/Audio/Theme.ogg", theme);
                       w.AddAudioClip("Assets/GameRes/Audio/Broken.ogg", theme);
                   })));
        // The asset table: each line gives the load path, the bundle and the name inside the
        // bundle. Gone.wav has a line here but no clip in the bundle, which separates "listed but
        // absent" from "not listed".
        m_map["RawFiles/txts/asset2ab.txt"] = {true, "0003.txt"};
        AddPackageFile("MyRes/0003.txt", vela::test::EncryptedText(
            "Audio/Click.wav;audio/sounds.vbundle;Assets/GameRes/Audio/Click.wav\n"
            "Audio/Tone.wav;audio/sounds.vbundle;Assets/GameRes/Audio/Tone.wav\n"
            "Audio/Theme.ogg;audio/sounds.vbundle;Assets/GameRes/Audio/Theme.ogg\n"
            "Audio/Broken.ogg;audio/sounds.vbundle;Assets/GameRes/Audio/Broken.ogg\n"
            "Audio/Gone.wav;audio/sounds.vbundle;Assets/GameRes/Audio/Gone.wav\n"));
        InstallPackage();
        vela::AssetManager::SetVersionedResMap(m_map);
        vela::AssetManager::PrepareABManifest();
        // A new sink for each test, so sample positions and peaks refer to that test's output
        // alone.
        sink = std::make_shared<CaptureSink>();
        AudioMixer::Instance().SetSink(sink);
    }

    // The mixer lets go of the sink before the engine is reset.
    void TearDown() override {
        AudioMixer::Instance().SetSink(nullptr);
        Engine::Instance().Reset();
    }

    // Stores a file under its versioned name with the original extension, and records that name in
    // the map: "0002" for sounds.vbundle becomes MyRes/0002.vbundle, while the manifest bundle has
    // no extension and stays "0001". It has to be called before SetUp hands m_map to the asset
    // manager.
    void AddBuiltIn(const std::string& filePath, const std::string& versionedName, engine::Bytes bytes) {
        std::string name = versionedName + engine::Path::GetExtension(filePath);
        m_map[filePath] = {true, name};
        AddPackageFile("MyRes/" + name, std::move(bytes));
    }

    // The bundle with one entry's bytes replaced (the writer refuses a damaged clip).
    static engine::Bytes WithEntry(const std::string& name, const engine::Bytes& content, const engine::Bytes& bundle) {
        // A bundle is read here as a zip: each entry is copied to a new archive in the reader's
        // order, and the named one gets the new content. A name that matches no entry leaves all
        // the contents as they were.
        auto reader = engine::detail::ZipReader::OpenMemory(bundle);
        engine::detail::ZipWriter writer;
        for (const auto& entry : reader->EntryNames())
            writer.Add(entry, entry == name ? content : reader->Read(*reader->Locate(entry)));
        return writer.Finish();
    }

    // The function-local static runs OnInit on the first call in the process and not again. Code
    // that needs the manager before its initialisation must therefore use GetInstance directly, as
    // the layout test does.
    static AudioManager& Audio() {
        static AudioManager& audio = [] () -> AudioManager& {
            AudioManager::GetInstance().OnInit();
            return AudioManager::GetInstance();
        }();
        return audio;
    }
    static void Frames(int n) { Engine::Instance().RunFrames(n, kFrame); }
    // The paths in channel order, with "Free" for a channel that has no sound, so one comparison
    // checks both the number of channels and their state.
    static std::vector<std::string> Labels() {
        std::vector<std::string> labels;
        for (const auto& c : Audio().SFXChannels()) labels.push_back(c.path());
        return labels;
    }
    static std::vector<float> Volumes() {
        std::vector<float> volumes;
        for (const auto& c : Audio().SFXChannels()) volumes.push_back(c.audioSource->volume());
        return volumes;
    }

    vela::AssetManager::VersionedResMap m_map;
    std::shared_ptr<CaptureSink> sink;
};

using Labels_t = std::vector<std::string>;

TEST_F(AudioManagerTest, OnInitLaysOutTheSceneThatSurvivesSceneChanges) {
    // These calls go through GetInstance because Audio() would run OnInit first. Both kinds of
    // playback must be refused until then.
    EXPECT_THROW(AudioManager::GetInstance().PlaySFX("Audio/Click.wav", 1, 0), engine::InvalidOperationException);
    EXPECT_THROW(AudioManager::GetInstance().PlayBGM("Audio/Theme.ogg", 1), engine::InvalidOperationException);
    Audio();
    AudioManager::GetInstance().OnInit(); // a second call makes no second hook

    auto host = engine::GameObject::Find("AudioManagerUpdater");
    ASSERT_NE(host, nullptr);
    EXPECT_NE(host->GetComponent<vela::AudioManagerUpdater>(), nullptr);
    const auto& children = host->transform()->children();
    ASSERT_EQ(children.size(), 2u);
    EXPECT_EQ(children[0]->gameObject()->name(), "BGM");
    EXPECT_EQ(children[1]->gameObject()->name(), "SFXRoot");
    EXPECT_EQ(Audio().BGMChannel().audioSource->gameObject(), children[0]->gameObject());

    Audio().PlaySFX("Audio/Tone.wav", 1, 0);
    ASSERT_EQ(Audio().SFXChannels().size(), 1u);
    EXPECT_EQ(Audio().SFXChannels()[0].audioSource->gameObject()->transform()->parent(), children[1]);

    engine::SceneManager::RegisterScene("Other", [] {});
    engine::SceneManager::LoadScene("Other");
    // One frame after the scene change, the five-frame tone must still be playing, which shows
    // that the host and its channels were carried over, not rebuilt.
    Frames(1);
    EXPECT_TRUE(host->IsAlive());
    EXPECT_TRUE(Audio().SFXChannels()[0].audioSource->isPlaying());
    const auto& roots = Engine::Instance().rootObjects();
    // Counting the roots by name catches a duplicate host, which Find alone would not reveal.
    EXPECT_EQ(std::count_if(roots.begin(), roots.end(), [](const auto& r) { return r->name() == "AudioManagerUpdater"; }), 1);
}

TEST_F(AudioManagerTest, PerFrameLimitCountsStartsOfOnePath) {
    // The steps build on each other within a single frame, so no channel is freed between them:
    // two tones make 2 channels, one theme makes 3, and three unlimited tones make 6.
    struct Step { const char* what; std::string path; int32_t maxNum; int calls; size_t channelsAfter; } steps[] = {
        {"three starts, limit two: two play", "Audio/Tone.wav", 2, 3, 2},
        {"another path counts on its own", "Audio/Theme.ogg", 1, 2, 3},
        {"maxNum 0 never limits", "Audio/Tone.wav", 0, 3, 6},
    };
    for (auto& s : steps) {
        SCOPED_TRACE(s.what);
        for (int i = 0; i < s.calls; ++i) Audio().PlaySFX(s.path, 1, s.maxNum);
        EXPECT_EQ(Audio().SFXChannels().size(), s.channelsAfter);
    }
    Frames(1);
    // The tone started five times in the previous frame, so a count carried over would refuse this
    // start. The earlier sounds are all still playing after one frame, so it needs a seventh
    // channel.
    Audio().PlaySFX("Audio/Tone.wav", 1, 2);
    EXPECT_EQ(Audio().SFXChannels().size(), 7u) << "the next frame starts again";
}

TEST_F(AudioManagerTest, AnEndedChannelIsFreedAndReusedWithItsVolume) {
    Audio().PlaySFX("Audio/Tone.wav", 0.25f, 0);
    Audio().PlaySFX("Audio/Click.wav", 0.5f, 0);
    EXPECT_EQ(Labels(), (Labels_t{"Audio/Tone.wav", "Audio/Click.wav"}));
    Frames(1); // the click's 48 samples are mixed, then the update frees its channel
    EXPECT_EQ(Labels(), (Labels_t{"Audio/Tone.wav", "Free"}));
    EXPECT_TRUE(Audio().SFXChannels()[1].isFree());
    // Samples are interleaved left and right, so index 2 * 10 is the left sample of output frame
    // 10, inside the click's 48. Tone and click add 0.125 each, 0.25 together.
    EXPECT_NEAR(sink->samples[2 * 10], 0.25f * 0.5f + 0.5f * 0.25f, 1e-3) << "both mixed at their volumes";

    // The 1.0 passed here has no effect: the reused channel stays at the 0.5 it was created with.
    Audio().PlaySFX("Audio/Tone.wav", 1.0f, 0);
    EXPECT_EQ(Labels(), (Labels_t{"Audio/Tone.wav", "Audio/Tone.wav"})) << "the free channel is reused";
    EXPECT_EQ(Volumes(), (std::vector<float>{0.25f, 0.5f})) << "and keeps its volume";

    // Four frames have now run since the first tone started and three since the second, so both
    // five-frame tones are still playing. The next two frames bring them to six and five, which
    // ends both.
    Frames(3);
    EXPECT_EQ(Labels(), (Labels_t{"Audio/Tone.wav", "Audio/Tone.wav"}));
    Frames(2);
    EXPECT_EQ(Labels(), (Labels_t{"Free", "Free"})) << "each ended five frames after it started";
    // The first two clicks take the two free channels and the third has to create one, so 0.75
    // shows up once.
    Audio().PlaySFX("Audio/Click.wav", 0.75f, 0);
    Audio().PlaySFX("Audio/Click.wav", 0.75f, 0);
    Audio().PlaySFX("Audio/Click.wav", 0.75f, 0);
    EXPECT_EQ(Volumes(), (std::vector<float>{0.25f, 0.5f, 0.75f})) << "only a new channel takes the volume given";
}

TEST_F(AudioManagerTest, PausedSoundEffectIsFreedAtTheNextUpdate) {
    Audio().PlaySFX("Audio/Tone.wav", 1, 0);
    Audio().PlaySFX("Audio/Tone.wav", 1, 0);
    // The update frees a channel whose source is not playing and does not tell a pause from an
    // end. A sound effect therefore can't be paused over a frame and resumed, unlike the music
    // below.
    Audio().SFXChannels()[0].audioSource->Pause();
    Frames(1);
    EXPECT_EQ(Labels(), (Labels_t{"Free", "Audio/Tone.wav"}));
}

TEST_F(AudioManagerTest, StopSFXStopsOnlyItsPath) {
    Audio().PlaySFX("Audio/Tone.wav", 1, 0);
    Audio().PlaySFX("Audio/Theme.ogg", 1, 0);
    Audio().PlaySFX("Audio/Tone.wav", 1, 0);
    // No frame is run after this, so the channels must be freed by the call itself and not by the
    // next update. Both channels with the path are stopped, not just the first one found.
    Audio().StopSFX("Audio/Tone.wav");
    EXPECT_EQ(Labels(), (Labels_t{"Free", "Audio/Theme.ogg", "Free"}));
    EXPECT_TRUE(Audio().SFXChannels()[1].audioSource->isPlaying());
    EXPECT_FALSE(Audio().SFXChannels()[0].audioSource->isPlaying());
    EXPECT_TRUE(Audio().SFXChannels()[0].isFree());
}

TEST_F(AudioManagerTest, SetSFXVolumeSetsEveryExistingChannel) {
    Audio().PlaySFX("Audio/Tone.wav", 0.5f, 0);
    Audio().PlaySFX("Audio/Tone.wav", 0.5f, 0);
    // The volume is written to the channels that exist now and isn't remembered for later ones, as
    // the third tone below shows.
    Audio().SetSFXVolume(0);
    EXPECT_EQ(Volumes(), (std::vector<float>{0, 0}));
    Frames(1);
    EXPECT_EQ(sink->LastLeft(), 0.0f) << "muted";
    Audio().PlaySFX("Audio/Tone.wav", 0.5f, 0);
    EXPECT_EQ(Volumes(), (std::vector<float>{0, 0, 0.5f})) << "a channel made afterwards starts at its own volume";
    Audio().SetSFXVolume(1);
    EXPECT_EQ(Volumes(), (std::vector<float>{1, 1, 1}));
    Frames(1);
    // All three tones are still within their five frames, so the sum is 3 * 0.5 * 1. The sink
    // receives 1.5, which means the mix isn't clamped to 1 before it gets there.
    EXPECT_NEAR(sink->LastLeft(), 1.5f, 1e-3) << "three tones of 0.5 at full volume";
}

TEST_F(AudioManagerTest, MusicLoopsPausesAndResumesFromThePause) {
    Audio().PlayBGM("Audio/Theme.ogg", 0.5f);
    // Held by reference, so the checks below see the channel's current state after each pause,
    // resume and stop.
    const AudioChannel& bgm = Audio().BGMChannel();
    EXPECT_EQ(bgm.path(), "Audio/Theme.ogg");
    EXPECT_TRUE(bgm.audioSource->loop());
    EXPECT_EQ(bgm.audioSource->volume(), 0.5f);
    engine::Time::SetTimeScale(0); // a paused game time does not stop the music
    Frames(150);
    EXPECT_TRUE(bgm.audioSource->isPlaying()) << "past its one-second length: looping";
    // 150 frames of 0.01 s are 1.5 s; less one full pass of the one-second clip, the position is
    // 0.5.
    EXPECT_NEAR(bgm.audioSource->time(), 0.5, 1e-9);
    const float peak = *std::max_element(sink->samples.begin(), sink->samples.end());
    EXPECT_NEAR(peak, 0.25f, 0.02f) << "the half-amplitude sine at volume 0.5";

    Audio().PauseBGM();
    // Ten frames pass while paused, yet the position stays at 0.5. Ten more after resuming add 0.1
    // s and give the 0.6 checked below.
    Frames(10);
    EXPECT_FALSE(bgm.isFree()) << "the per-frame update leaves the music channel alone";
    EXPECT_NEAR(bgm.audioSource->time(), 0.5, 1e-9);
    Audio().ResumeBGM();
    Frames(10);
    EXPECT_TRUE(bgm.audioSource->isPlaying());
    EXPECT_NEAR(bgm.audioSource->time(), 0.6, 1e-9) << "on from the pause, not from the start";

    Audio().SetBGMVolume(0.25f);
    EXPECT_EQ(bgm.audioSource->volume(), 0.25f);
    Audio().StopBGM();
    // As with sound effects, stopping frees the channel at once; the frame run afterwards only
    // confirms that the output is silent.
    EXPECT_EQ(bgm.path(), "Free");
    EXPECT_TRUE(bgm.isFree());
    Frames(1);
    EXPECT_EQ(sink->LastLeft(), 0.0f);
    // The time scale is global, so it is put back for whatever runs next in the process.
    engine::Time::SetTimeScale(1);
}

TEST_F(AudioManagerTest, ASoundThatCannotBeLoadedLeavesAFreeChannelAndOneError) {
    // The counts are per attempt: the damaged clip logs both an error and a warning, while the
    // other two log one message each.
    struct Case { const char* path; size_t errors, warnings; } cases[] = {
        {"Audio/Broken.ogg", 1, 1},    // the decoder's error, where the bundle reads it
        {"Audio/Gone.wav", 0, 1},      // listed, but not in its bundle
        {"Audio/NotListed.wav", 1, 0}, // unknown to the asset manager
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        // Created anew for each case, so messages from an earlier sound are not counted again.
        engine::LogCapture log;
        Audio().PlaySFX(c.path, 1, 0);
        EXPECT_EQ(log.Messages(engine::LogType::Error).size(), c.errors);
        EXPECT_EQ(log.Messages(engine::LogType::Warning).size(), c.warnings);
        for (const auto& line : log.Messages()) EXPECT_NE(line.find(c.path), std::string::npos) << "names the sound: " << line;
        // A failed start must not use up a channel: the first case creates one, and the later
        // cases find it free and take it again, so the number stays at 1.
        EXPECT_EQ(Audio().SFXChannels().size(), 1u) << "the channel counts as free and is reused";
        EXPECT_TRUE(Audio().SFXChannels()[0].isFree());
        EXPECT_EQ(Audio().SFXChannels()[0].AudioClip(), nullptr);
        // Lets the update pass over the channel that has no clip before the next case reuses it.
        Frames(1);
    }
    // The music channel follows the same rule: a clip that fails to load leaves it free.
    Audio().PlayBGM("Audio/Broken.ogg", 1);
    EXPECT_TRUE(Audio().BGMChannel().isFree());
    // Reuses the channel on which all three loads failed, so nothing left from them may block a
    // good clip.
    Audio().PlaySFX("Audio/Tone.wav", 1, 0);
    EXPECT_TRUE(Audio().SFXChannels()[0].audioSource->isPlaying()) << "a good sound still plays";
}

} // namespace
