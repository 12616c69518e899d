#pragma once
// An audio clip: decoded samples (interleaved float frames) with their channel
// count and frequency, from a WAV or Ogg Vorbis file. Audio sources play it
// through the engine's mixer.
#include "engine/assets/Asset.h"
#include "engine/core/File.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace engine {

class AudioClip final : public Asset {
public:
    // A silent clip of `samples` sample frames (per channel) at `frequency` Hz.
    AudioClip(std::string name, int64_t samples, int channels, int frequency);
    // A clip of the given interleaved samples (frames x channels).
    AudioClip(std::string name, int channels, int frequency, std::vector<float> interleaved);
    // A clip from a RIFF/WAVE (PCM or float) or Ogg Vorbis file; throws
    // InvalidDataException for anything else or a damaged file.
    static std::shared_ptr<AudioClip> Decode(std::string name, const Bytes& encoded);

    const char* typeName() const override { return "AudioClip"; }
    int64_t samples() const { return m_samples; }
    int channels() const { return m_channels; }
    int frequency() const { return m_frequency; }
    // Seconds.
    double length() const { return static_cast<double>(m_samples) / m_frequency; }
    // Sample `channel` of frame `frame`, both within range.
    float Sample(int64_t frame, int channel) const {
        return m_data[static_cast<size_t>(frame * m_channels + channel)];
    }

private:
    int64_t m_samples;
    int m_channels;
    int m_frequency;
    std::vector<float> m_data;
};

} // namespace engine
