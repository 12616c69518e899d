#pragma once
// Turns the bytes of an audio file (RIFF/WAVE or Ogg Vorbis) into float
// samples with libsndfile. Anything else, a damaged file or one past the size
// bounds is refused with one InvalidDataException naming `what`.
#include "engine/core/File.h"

#include <cstdint>
#include <string>
#include <vector>

namespace engine::detail {

struct DecodedAudio {
    int channels = 0;
    int frequency = 0;
    std::vector<float> samples; // interleaved, frames x channels, full scale +-1
};

// Bounds on what a clip may decode to.
inline constexpr int kMaxAudioChannels = 8;
inline constexpr int kMinAudioFrequency = 1000, kMaxAudioFrequency = 384000;
inline constexpr int64_t kMaxAudioSamples = int64_t{1} << 25; // about six minutes of 48 kHz stereo

DecodedAudio DecodeAudio(const std::string& what, const Bytes& encoded);

} // namespace engine::detail
