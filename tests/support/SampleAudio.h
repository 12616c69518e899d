#pragma once
// Audio files for tests, encoded in memory with libsndfile: WAV (16-bit PCM)
// and Ogg Vorbis, from float samples; and signals to fill them with.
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

} // namespace vela::test
