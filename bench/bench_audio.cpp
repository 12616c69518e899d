// The engine's audio: mixing cost per frame (1/60 s at 48 kHz stereo) for 1,
// 8 and 32 playing sources, and decode speed of a minute of Ogg Vorbis
// against `oggdec` (vorbis-tools) decoding the same file. The end of the run
// prints the decode ratio (ours / oggdec; the target is <= 1.2).
#include "engine/assets/AudioClip.h"
#include "engine/audio/AudioMixer.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/File.h"
#include "engine/core/GameObject.h"

#include "tests/support/SampleAudio.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using engine::AudioMixer;

constexpr int kRate = AudioMixer::kFrequency;
constexpr int64_t kFrameSamples = kRate / 60;

// Ten seconds of stereo noise at 48 kHz: every sample is read.
std::shared_ptr<engine::AudioClip> NoiseClip() {
    static auto clip = [] {
        std::vector<float> samples(static_cast<size_t>(kRate) * 10 * 2);
        std::mt19937 rng(7);
        std::uniform_real_distribution<float> u(-0.5f, 0.5f);
        for (auto& s : samples) s = u(rng);
        return std::make_shared<engine::AudioClip>("noise", 2, kRate, std::move(samples));
    }();
    return clip;
}

void BM_MixOneFrame(benchmark::State& state) {
    std::vector<std::shared_ptr<engine::AudioSource>> sources;
    for (int64_t i = 0; i < state.range(0); ++i) {
        auto s = engine::GameObject::Create("Source")->AddComponent<engine::AudioSource>();
        s->SetClip(NoiseClip());
        s->SetLoop(true);
        s->SetVolume(0.5f);
        s->Play();
        sources.push_back(s);
    }
    std::vector<float> out(static_cast<size_t>(kFrameSamples * 2));
    for (auto _ : state) {
        AudioMixer::Instance().Mix(out.data(), kFrameSamples);
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["sources"] = static_cast<double>(state.range(0));
    for (auto& s : sources) engine::Object::DestroyImmediate(s->gameObject());
}
BENCHMARK(BM_MixOneFrame)->Arg(1)->Arg(8)->Arg(32)->Unit(benchmark::kMicrosecond);

// A minute of a stereo chord, as Ogg Vorbis, also on disk for oggdec.
const std::string& OggFile() {
    static const std::string path = [] {
        const int64_t frames = int64_t{kRate} * 60;
        std::vector<float> samples(static_cast<size_t>(frames * 2));
        for (int64_t i = 0; i < frames; ++i) {
            const double t = static_cast<double>(i) / kRate;
            samples[static_cast<size_t>(2 * i)] = static_cast<float>(0.3 * std::sin(2 * M_PI * 261.6 * t) + 0.1 * std::sin(2 * M_PI * 1244 * t));
            samples[static_cast<size_t>(2 * i + 1)] = static_cast<float>(0.3 * std::sin(2 * M_PI * 329.6 * t) + 0.1 * std::sin(2 * M_PI * 987 * t));
        }
        std::string file = "/tmp/vela-bench-audio-" + std::to_string(::getpid()) + ".ogg";
        engine::File::WriteAllBytes(file, vela::test::EncodeAudio(vela::test::AudioFileKind::OggVorbis, 2, kRate, samples));
        std::atexit([] { std::remove(OggFile().c_str()); });
        return file;
    }();
    return path;
}

// The fastest run of each: the machine may be busy with other work.
double g_oursSeconds = 0, g_oggdecSeconds = 0;

void Keep(double& fastest, std::chrono::steady_clock::time_point start) {
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (fastest == 0 || s < fastest) fastest = s;
}

void BM_DecodeOgg_Ours(benchmark::State& state) {
    const engine::Bytes bytes = engine::File::ReadAllBytes(OggFile());
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        auto clip = engine::AudioClip::Decode("minute", bytes);
        benchmark::DoNotOptimize(clip.get());
        Keep(g_oursSeconds, start);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes.size()));
}
BENCHMARK(BM_DecodeOgg_Ours)->Unit(benchmark::kMillisecond);

// The whole oggdec process, reading the file and writing 16-bit samples to /dev/null.
void BM_DecodeOgg_Oggdec(benchmark::State& state) {
    if (std::system("command -v oggdec >/dev/null 2>&1") != 0) {
        state.SkipWithError("oggdec not installed (vorbis-tools)");
        return;
    }
    const std::string command = "oggdec -Q -o /dev/null " + OggFile();
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        if (std::system(command.c_str()) != 0) {
            state.SkipWithError("oggdec failed");
            return;
        }
        Keep(g_oggdecSeconds, start);
    }
}
BENCHMARK(BM_DecodeOgg_Oggdec)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (g_oursSeconds > 0 && g_oggdecSeconds > 0)
        std::printf("decode of a minute of 48 kHz stereo Ogg Vorbis, fastest runs: ours %.1f ms, oggdec %.1f ms, ratio %.2f (target <= 1.2)\n",
                    g_oursSeconds * 1000, g_oggdecSeconds * 1000, g_oursSeconds / g_oggdecSeconds);
    return 0;
}
