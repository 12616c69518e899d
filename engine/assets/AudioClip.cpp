/*
 * Every way of making a clip ends in the same state: interleaved floats whose count is frames
 * times channels. Decode leaves parsing to DecodeAudio and moves the result into the second
 * constructor, which derives the frame count; exceptions from either reach the caller.
 */
#include "engine/assets/AudioClip.h"

#include "engine/assets/AudioDecoder.h"
#include "engine/core/Errors.h"

namespace engine {

AudioClip::AudioClip(std::string name, int64_t samples, int channels, int frequency)
    : Asset(std::move(name)), m_samples(samples), m_channels(channels), m_frequency(frequency) {
    // The message reads this->name() because the parameter was already moved into the base class.
    if (samples < 0 || channels <= 0 || frequency <= 0)
        throw ArgumentException("audio clip \"" + this->name() + "\": samples, channels and frequency must be positive");
    m_data.assign(static_cast<size_t>(samples * channels), 0.0f);
}

AudioClip::AudioClip(std::string name, int channels, int frequency, std::vector<float> interleaved)
    : Asset(std::move(name)), m_samples(0), m_channels(channels), m_frequency(frequency), m_data(std::move(interleaved)) {
    if (channels <= 0 || frequency <= 0 || m_data.size() % static_cast<size_t>(channels) != 0)
        throw ArgumentException("audio clip \"" + this->name() +
                                "\": channels and frequency must be positive, the samples whole frames");
    // Six floats in two channels give three frames.
    m_samples = static_cast<int64_t>(m_data.size() / static_cast<size_t>(channels));
}

std::shared_ptr<AudioClip> AudioClip::Decode(std::string name, const Bytes& encoded) {
    auto decoded = detail::DecodeAudio("audio clip \"" + name + "\": ", encoded);
    return std::make_shared<AudioClip>(std::move(name), decoded.channels, decoded.frequency, std::move(decoded.samples));
}

} // namespace engine
