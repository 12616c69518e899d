// The mix as data: sources of known signals mixed by the engine's mixer, and
// clips decoded from real WAV and Ogg Vorbis files.
#include "engine/assets/AudioClip.h"
#include "engine/audio/AudioMixer.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/WavFileSink.h"
#include "engine/core/Engine.h"
#include "engine/core/Errors.h"
#include "engine/core/GameObject.h"
#include "engine/core/Time.h"

#include "tests/support/SampleAudio.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

// libsndfile (1.2) leaks the Vorbis stream information of an Ogg file whose
// headers it refuses; the leak is in the library, not in the decoder's use of it.
extern "C" const char* __lsan_default_suppressions() { return "leak:vorbis_info_init\n"; }

namespace {

using engine::AudioClip;
using engine::AudioMixer;
using engine::AudioSource;
using engine::Engine;
using vela::test::AudioFileKind;
using vela::test::CaptureSink;

// The mixer's output rate doubles as the default clip rate, so one clip sample becomes one output
// frame and the tests can compare frame numbers directly.
constexpr int kRate = AudioMixer::kFrequency;


// Clips given another frequency have to be resampled by the mixer; the frame loop test uses 24000
// for that.
std::shared_ptr<AudioClip> MonoClip(std::vector<float> samples, int frequency = kRate) {
    return std::make_shared<AudioClip>("clip", 1, frequency, std::move(samples));
}

// Sample i is i / n: every frame tells where in the clip it came from.
std::vector<float> Ramp(int64_t n) {
    std::vector<float> out(static_cast<size_t>(n));
    // The tests compare output with this same float division, so their exact comparisons hold
    // without a tolerance.
    for (int64_t i = 0; i < n; ++i) out[static_cast<size_t>(i)] = static_cast<float>(i) / static_cast<float>(n);
    return out;
}

// The mixer and the engine are singletons, so each test gets a fresh sink and hands both back in
// TearDown. Sources are made with Source, started by the test, and moved on by Mix, which passes
// the mixer a time instead of waiting for a real clock. The sink keeps adding to what it captured,
// so frame numbers in a test count from its first mix.
class AudioMixTest : public ::testing::Test {
protected:
    void SetUp() override {
        Engine::Instance().UseManualClock();
        sink = std::make_shared<CaptureSink>();
        AudioMixer::Instance().SetSink(sink);
    }
    void TearDown() override {
        // Detach the sink while the test still owns it, so that no later mix writes into this
        // test's capture.
        AudioMixer::Instance().SetSink(nullptr);
        Engine::Instance().Reset();
    }

    std::shared_ptr<AudioSource> Source(std::shared_ptr<AudioClip> clip, float volume = 1, bool loop = false) {
        auto s = engine::GameObject::Create("Source")->AddComponent<AudioSource>();
        // Nothing may start by itself: the tests count frames from their own call to Play.
        s->SetPlayOnAwake(false);
        s->SetClip(std::move(clip));
        s->SetVolume(volume);
        s->SetLoop(loop);
        return s;
    }
    // Mixes whole frames of output, as the frame loop would.
    void Mix(int64_t frames) { AudioMixer::Instance().Advance(static_cast<double>(frames) / kRate); }

    std::shared_ptr<CaptureSink> sink;
};

// The constant gives 0.8 * 0.5 = 0.4 on both sides. The sine is 1000 Hz at 48000 frames a second,
// so its period is 48 frames and the 960 mixed frames hold 20 whole periods, enough to meet the
// peak.
TEST_F(AudioMixTest, VolumeScalesTheSignalAndSourcesAdd) {
    auto constant = Source(MonoClip(std::vector<float>(4800, 0.8f)), 0.5f);
    auto sine = Source(MonoClip(vela::test::Sine(4800, 1000, kRate, 1.0f)), 0.5f);
    constant->Play();
    Mix(960);
    for (int64_t f : {0, 1, 480, 959}) {
        SCOPED_TRACE(f);
        EXPECT_FLOAT_EQ(sink->Left(f), 0.4f);
        EXPECT_FLOAT_EQ(sink->Right(f), 0.4f) << "a mono clip plays on both sides";
    }

    constant->Stop();
    sine->Play();
    Mix(960);
    // The capture is interleaved stereo, so frame 960, the first of the second mix, begins at
    // index 960 * 2.
    const auto peak = std::max_element(sink->samples.begin() + 960 * 2, sink->samples.end());
    EXPECT_NEAR(*peak, 0.5f, 1e-3) << "a full-scale sine at volume 0.5 peaks at half amplitude";

    // Both start from their first sample again, so wave[f] lines up with output frame 1920 + f;
    // the two mixes before this one took 960 frames each.
    constant->Play();
    sine->Play();
    Mix(480);
    const std::vector<float> wave = vela::test::Sine(480, 1000, kRate, 1.0f);
    for (int64_t f : {0, 7, 12, 100, 479}) {
        SCOPED_TRACE(f);
        EXPECT_NEAR(sink->Left(1920 + f), 0.4f + 0.5f * wave[static_cast<size_t>(f)], 1e-6) << "two sources add";
    }
}

TEST_F(AudioMixTest, LoopWrapsWithoutAGap) {
    constexpr int64_t n = 1000;
    auto source = Source(MonoClip(Ramp(n)), 1, true);
    source->Play();
    // Two and a half passes over the 1000 samples: the wrap happens twice inside a single mix, and
    // the position ends at sample 500.
    Mix(2500);
    ASSERT_EQ(sink->frames(), 2500);
    for (int64_t f = 0; f < 2500; ++f) {
        // FAIL leaves the test at the first wrong frame, which avoids thousands of messages for
        // one slip.
        if (sink->Left(f) != static_cast<float>(f % n) / n) FAIL() << "frame " << f << " is " << sink->Left(f);
    }
    EXPECT_TRUE(source->isPlaying());
    EXPECT_NEAR(source->time(), 500.0 / kRate, 1e-12);
}

// Output frames 0 to 299 play the clip, 300 to 499 are the pause, and 500 to 599 go on from clip
// sample 300. That is why the second loop expects f - 200: frame 500 must carry sample 300, which
// is 0.3.
TEST_F(AudioMixTest, PauseHoldsThePositionAndUnPauseContinues) {
    constexpr int64_t n = 1000;
    auto source = Source(MonoClip(Ramp(n)));
    source->Play();
    Mix(300);
    source->Pause();
    Mix(200);
    EXPECT_FALSE(source->isPlaying());
    EXPECT_TRUE(source->isPaused());
    source->UnPause();
    Mix(100);
    // The mixer still writes frames during a pause; they must be silent and not repeat the last
    // sample.
    for (int64_t f = 300; f < 500; ++f)
        if (sink->Left(f) != 0) FAIL() << "paused, yet frame " << f << " is " << sink->Left(f);
    for (int64_t f = 500; f < 600; ++f)
        if (sink->Left(f) != static_cast<float>(f - 200) / n) FAIL() << "frame " << f << " does not go on from the pause";

    // The source is still playing at sample 400 here, so a Play that merely continued would give
    // 0.4 at frame 600, not 0.
    source->Play();
    Mix(1);
    EXPECT_EQ(sink->Left(600), 0.0f) << "Play starts from the beginning";
    source->Stop();
    EXPECT_EQ(source->time(), 0) << "Stop rewinds";
}

// The clip lasts 480 / 48000 = 0.01 seconds. Mixing 479 frames and then 1 puts the check on the
// exact frame where playing ends.
TEST_F(AudioMixTest, OneShotEndsAfterItsLastSample) {
    auto source = Source(MonoClip(std::vector<float>(480, 0.25f)));
    source->Play();
    Mix(479);
    EXPECT_TRUE(source->isPlaying()) << "one frame left";
    Mix(1);
    EXPECT_FALSE(source->isPlaying());
    EXPECT_DOUBLE_EQ(source->time(), 0.01) << "the position stays at the end";
    Mix(100);
    EXPECT_EQ(sink->Left(479), 0.25f);
    EXPECT_EQ(sink->Left(480), 0.0f) << "nothing after the clip";
    // The mixer must let go of a finished source by itself; nobody called Stop.
    EXPECT_EQ(AudioMixer::Instance().playingCount(), 0);
}

TEST_F(AudioMixTest, TheFrameLoopMovesSourcesByUnscaledTime) {
    // A clip at half the output rate plays at its own speed: one second of it lasts one second.
    auto source = Source(MonoClip(std::vector<float>(24000, 0.5f), 24000));
    engine::Time::SetTimeScale(0); // a paused game still hears its sounds
    source->Play();
    // 30 frames of 1/60 second are half a second: 24000 output frames, but only 12000 samples of
    // this clip.
    Engine::Instance().RunFrames(30, 1.0 / 60);
    EXPECT_NEAR(source->time(), 0.5, 1e-9);
    EXPECT_EQ(sink->frames(), kRate / 2);
    EXPECT_FLOAT_EQ(sink->Left(kRate / 2 - 1), 0.5f);
    // The second half second uses up the clip's 24000 samples exactly, so the source ends here.
    Engine::Instance().RunFrames(30, 1.0 / 60);
    EXPECT_FALSE(source->isPlaying());
    // The time scale is set through a static function, so it is put back for whatever runs next.
    engine::Time::SetTimeScale(1);
}

TEST_F(AudioMixTest, TheMixerFrameHookComesBackAfterTheEngineResets) {
    Engine::Instance().Reset(); // removes every frame hook, the mixer's with them
    auto source = Source(MonoClip(std::vector<float>(4800, 0.5f)));
    // SetSink is not called again after the reset, so using a source has to be enough to bring the
    // hook back, and the sink from SetUp must still be attached.
    source->Play();
    // 6 / 60 of a second is 4800 frames, the clip's whole length, so the source has just ended.
    Engine::Instance().RunFrames(6, 1.0 / 60);
    EXPECT_FALSE(source->isPlaying());
    EXPECT_EQ(sink->frames(), 4800);

    Engine::Instance().Reset();
    AudioMixer::Instance().SetSink(sink); // a sink alone hears the silence of every frame
    Engine::Instance().RunFrames(3, 1.0 / 60);
    // The same sink counts on: 4800 frames from before plus 3 / 60 of a second, 2400 frames, of
    // silence.
    EXPECT_EQ(sink->frames(), 4800 + 2400);
}

// The three levels are powers of two, so each combination has its own exact sum: 0.25 means only
// the kept source, while 0.75 or 0.375 would name the one that still sounds. All three loop, so
// none falls silent just by ending.
TEST_F(AudioMixTest, DestroyedAndDisabledSourcesGoSilent) {
    auto kept = Source(MonoClip(std::vector<float>(4800, 0.25f)), 1, true);
    auto disabled = Source(MonoClip(std::vector<float>(4800, 0.5f)), 1, true);
    auto destroyed = Source(MonoClip(std::vector<float>(4800, 0.125f)), 1, true);
    for (auto& s : {kept, disabled, destroyed}) s->Play();
    disabled->SetEnabled(false);
    engine::Object::DestroyImmediate(destroyed->gameObject());
    // Drops the test's own reference too; the copies in the loop's list went away when the loop
    // ended.
    destroyed.reset();
    Mix(10);
    EXPECT_EQ(sink->Left(9), 0.25f);
}

TEST(AudioClipDecode, WavAndOggVorbisDecodeToTheirSamples) {
    const std::vector<float> stereo = [] {
        std::vector<float> s;
        for (int i = 0; i < 4410; ++i) s.insert(s.end(), {0.5f, -0.25f});
        return s;
    }();
    auto wav = AudioClip::Decode("w", vela::test::EncodeAudio(AudioFileKind::Wav16, 2, 44100, stereo));
    EXPECT_EQ(wav->channels(), 2);
    EXPECT_EQ(wav->frequency(), 44100);
    // The length counts sample frames per channel: 8820 floats in two channels are 4410.
    EXPECT_EQ(wav->samples(), 4410);
    // Sixteen-bit storage rounds each sample, so one step of 1/32768 is allowed.
    EXPECT_NEAR(wav->Sample(100, 0), 0.5f, 1.0 / 32768);
    EXPECT_NEAR(wav->Sample(4409, 1), -0.25f, 1.0 / 32768);

    // Vorbis changes the individual samples, so only channels, rate, length and peak are compared;
    // the length must still be exact.
    auto ogg = AudioClip::Decode("o", vela::test::EncodeAudio(AudioFileKind::OggVorbis, 1, kRate, vela::test::Sine(kRate, 440, kRate, 0.5f)));
    EXPECT_EQ(ogg->channels(), 1);
    EXPECT_EQ(ogg->frequency(), kRate);
    EXPECT_EQ(ogg->samples(), kRate);
    float peak = 0;
    for (int64_t i = 0; i < ogg->samples(); ++i) peak = std::max(peak, std::abs(ogg->Sample(i, 0)));
    EXPECT_NEAR(peak, 0.5f, 0.02f) << "lossy, but the same tone";
}

TEST(AudioClipDecode, DamagedOrUnsupportedFilesAreRefused) {
    const auto ogg = vela::test::EncodeAudio(AudioFileKind::OggVorbis, 1, kRate, vela::test::Sine(kRate / 10, 440, kRate, 0.5f));
    vela::test::Bytes cut(ogg.begin(), ogg.begin() + 60);
    vela::test::Bytes garbled = ogg;
    // The first 28 bytes stay, so the data still begins as an Ogg file and fails only further in.
    // The rest becomes the low byte of i * 7: 196 at index 28, 24 at index 40.
    for (size_t i = 28; i < garbled.size(); ++i) garbled[i] = static_cast<uint8_t>(i * 7);
    struct Case { const char* what; vela::test::Bytes bytes; } cases[] = {
        {"Ogg cut inside its headers", cut},
        {"Ogg with garbled headers", garbled},
        {"FLAC", vela::test::EncodeAudio(AudioFileKind::Flac, 1, 8000, std::vector<float>(800, 0.1f))},
        {"text", {'I', 'D', '3', ' ', 'x'}},
    };
    // Each kind of bad input must end in the same exception type, so a caller needs one handler
    // for all of them.
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_THROW(AudioClip::Decode("c", c.bytes), engine::InvalidDataException);
    }
}

TEST(WavFileSink, WritesTheMixAndReplacesTheFileOnlyWhenClosed) {
    vela::test::TempDir dir;
    const std::string path = dir.Sub("mix.wav");
    // An existing file at the target shows whether the sink touches it too early.
    engine::File::WriteAllText(path, "an earlier file");
    std::vector<float> frames;
    for (int i = 0; i < 1000; ++i) frames.insert(frames.end(), {0.5f, -0.5f});
    frames.insert(frames.end(), {2.0f, -2.0f}); // too loud: clipped, not wrapped round
    {
        // The sink's destructor finishes the file, so the old content is checked inside this scope
        // and the new content after it.
        engine::WavFileSink sink(path, kRate, 2);
        // The count is in frames: 2002 floats in two channels are 1001.
        sink.Write(frames.data(), 1001);
        EXPECT_EQ(engine::File::ReadAllText(path), "an earlier file") << "not replaced before it is complete";
        EXPECT_EQ(sink.framesWritten(), 1001);
    }
    EXPECT_FALSE(engine::File::Exists(path + ".part"));
    auto clip = AudioClip::Decode("mix", engine::File::ReadAllBytes(path));
    EXPECT_EQ(clip->samples(), 1001);
    EXPECT_EQ(clip->frequency(), kRate);
    // Frame 999 is the last ordinary one; frame 1000 is the loud one, whose 2.0 and -2.0 must come
    // back as full scale with their signs kept.
    EXPECT_NEAR(clip->Sample(999, 0), 0.5f, 1e-4);
    EXPECT_NEAR(clip->Sample(999, 1), -0.5f, 1e-4);
    EXPECT_NEAR(clip->Sample(1000, 0), 1.0f, 1e-4);
    EXPECT_NEAR(clip->Sample(1000, 1), -1.0f, 1e-4);

    // A directory that does not exist is reported by the constructor, before any frame is written.
    EXPECT_THROW(engine::WavFileSink(dir.Sub("no/such/dir/x.wav"), kRate, 2), engine::IOError);
}

} // namespace
