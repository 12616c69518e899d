#include "engine/assets/AudioClip.h"

#include "engine/core/Errors.h"

#include <cstring>

namespace engine {

namespace {

uint32_t LittleEndian32(const uint8_t* p) {
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}
uint16_t LittleEndian16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

constexpr uint16_t kFormatPcm = 1, kFormatFloat = 3, kFormatExtensible = 0xFFFE;

} // namespace

AudioClip::AudioClip(std::string name, int64_t samples, int channels, int frequency)
    : Asset(std::move(name)), m_samples(samples), m_channels(channels), m_frequency(frequency) {
    if (samples < 0 || channels <= 0 || frequency <= 0)
        throw ArgumentException("audio clip \"" + this->name() + "\": samples, channels and frequency must be positive");
}

// RIFF/WAVE: "RIFF", size, "WAVE", then chunks (id, little-endian size, data
// padded to an even length). "fmt " gives the format, channels, sample rate and
// block size; "data" the samples. The length is data bytes / block size / rate.
std::shared_ptr<AudioClip> AudioClip::FromWav(std::string name, const Bytes& wav) {
    const std::string what = "audio clip \"" + name + "\": ";
    if (wav.size() < 12 || std::memcmp(wav.data(), "RIFF", 4) != 0 || std::memcmp(wav.data() + 8, "WAVE", 4) != 0)
        throw InvalidDataException(what + "not a WAV file");
    bool haveFormat = false;
    uint16_t format = 0, channels = 0, blockAlign = 0;
    uint32_t rate = 0;
    size_t pos = 12;
    while (pos + 8 <= wav.size()) {
        const uint8_t* chunk = wav.data() + pos;
        const uint64_t size = LittleEndian32(chunk + 4);
        const uint64_t body = pos + 8;
        if (body + size > wav.size()) throw InvalidDataException(what + "WAV chunk runs past the end of the file");
        if (std::memcmp(chunk, "fmt ", 4) == 0) {
            if (size < 16) throw InvalidDataException(what + "WAV format chunk too short");
            const uint8_t* f = wav.data() + body;
            format = LittleEndian16(f);
            channels = LittleEndian16(f + 2);
            rate = LittleEndian32(f + 4);
            blockAlign = LittleEndian16(f + 12);
            haveFormat = true;
        } else if (std::memcmp(chunk, "data", 4) == 0) {
            if (!haveFormat) throw InvalidDataException(what + "WAV data before its format chunk");
            if (format != kFormatPcm && format != kFormatFloat && format != kFormatExtensible)
                throw InvalidDataException(what + "unsupported WAV sample format " + std::to_string(format));
            if (channels == 0 || rate == 0 || blockAlign == 0 || rate > 0x7FFFFFFFu)
                throw InvalidDataException(what + "WAV format with zero channels, rate or block size");
            return std::make_shared<AudioClip>(std::move(name), static_cast<int64_t>(size / blockAlign), channels,
                                               static_cast<int>(rate));
        }
        pos = static_cast<size_t>(body + size + (size & 1));
    }
    throw InvalidDataException(what + "WAV file without a data chunk");
}

} // namespace engine
