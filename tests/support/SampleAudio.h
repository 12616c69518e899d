#pragma once
// Audio files for tests, encoded in memory with libsndfile: WAV (16-bit PCM),
// Ogg Vorbis and FLAC, from float samples; signals to fill them with; and a
// sink that keeps the mixer's output.
#include "engine/audio/AudioSink.h"

#include <cstdint>
#include <string>
#include <vector>

namespace vela::test {

using Bytes = std::vector<uint8_t>;

enum class AudioFileKind { Wav16, OggVorbis, Flac };

// `interleaved` holds frames x channels samples in -1..1.
Bytes EncodeAudio(AudioFileKind kind, int channels, int frequency, const std::vector<float>& interleaved);

// `frames` frames of one channel: a sine of `hz` at `amplitude`.
std::vector<float> Sine(int64_t frames, double hz, int frequency, float amplitude);

// Keeps every stereo frame the mixer hands over.
class CaptureSink : public engine::AudioSink {
public:
    void Write(const float* interleaved, int64_t frames) override {
        samples.insert(samples.end(), interleaved, interleaved + frames * 2);
    }
    float Left(int64_t frame) const { return samples[static_cast<size_t>(frame * 2)]; }
    float Right(int64_t frame) const { return samples[static_cast<size_t>(frame * 2 + 1)]; }
    float LastLeft() const { return samples.empty() ? 0 : samples[samples.size() - 2]; }
    int64_t frames() const { return static_cast<int64_t>(samples.size() / 2); }
    std::vector<float> samples;
};

} // namespace vela::test
