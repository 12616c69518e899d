#pragma once
// An audio clip: sample frequency, channels and length, read from the WAV
// header it was loaded from. The headless engine does not play samples.
#include "engine/assets/Asset.h"
#include "engine/core/File.h"

#include <cstdint>
#include <memory>

namespace engine {

class AudioClip final : public Asset {
public:
    // A clip of `samples` sample frames (per channel) at `frequency` Hz.
    AudioClip(std::string name, int64_t samples, int channels, int frequency);
    // A clip from a RIFF/WAVE file (PCM or float); throws InvalidDataException for anything else.
    static std::shared_ptr<AudioClip> FromWav(std::string name, const Bytes& wav);

    const char* typeName() const override { return "AudioClip"; }
    int64_t samples() const { return m_samples; }
    int channels() const { return m_channels; }
    int frequency() const { return m_frequency; }
    // Seconds.
    double length() const { return m_frequency > 0 ? static_cast<double>(m_samples) / m_frequency : 0.0; }

private:
    int64_t m_samples;
    int m_channels;
    int m_frequency;
};

} // namespace engine
