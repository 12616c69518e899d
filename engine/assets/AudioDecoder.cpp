/*
 * Decodes in two stages: the file's own header is checked first, then libsndfile opens the same
 * bytes through in-memory callbacks and its answer is checked again. Only after the channel count
 * and rate are within bounds are samples read, chunk by chunk, into one interleaved vector. Each
 * refusal is an InvalidDataException starting with the caller's prefix, so a caller gets either a
 * complete result or none.
 */
#include "engine/assets/AudioDecoder.h"

#include "engine/core/Errors.h"

#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

namespace engine::detail {

namespace {

uint32_t LittleEndian32(const uint8_t* p) {
    // Each byte is widened to unsigned before shifting; a plain byte promotes to signed int, where
    // a top byte of 0x80 or more would reach the sign bit.
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}
uint16_t LittleEndian16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

constexpr uint16_t kFormatPcm = 1, kFormatFloat = 3, kFormatExtensible = 0xFFFE;

// The array of five is four characters plus the terminator, which is not compared.
bool StartsWith(const Bytes& bytes, const char (&magic)[5]) {
    return bytes.size() >= 4 && std::memcmp(bytes.data(), magic, 4) == 0;
}

// RIFF/WAVE: "RIFF", size, "WAVE", then chunks (id, little-endian size, data
// padded to an even length). The decoder forgives a short data chunk and
// decodes compressed formats; a clip is refused for both, so that a truncated
// download or an unexpected encoding shows at once.
void CheckWavChunks(const std::string& what, const Bytes& wav) {
    if (wav.size() < 12 || std::memcmp(wav.data() + 8, "WAVE", 4) != 0) throw InvalidDataException(what + "not a WAV file");
    bool haveFormat = false;
    uint16_t format = 0, channels = 0, blockAlign = 0;
    uint32_t rate = 0;
    size_t pos = 12;
    // A chunk header takes eight bytes; a shorter tail ends the walk, and so counts as having no
    // data chunk.
    while (pos + 8 <= wav.size()) {
        const uint8_t* chunk = wav.data() + pos;
        // Kept in 64 bits so that adding a size near 4 GiB to the position cannot wrap where
        // size_t has 32 bits.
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
            if (channels == 0 || rate == 0 || blockAlign == 0)
                throw InvalidDataException(what + "WAV format with zero channels, rate or block size");
            // The walk stops at the first data chunk, so whatever follows it is not checked here.
            return;
        }
        // An odd size skips one padding byte: a 5-byte chunk at 12 has its body at 20 and the next
        // header at 26.
        pos = static_cast<size_t>(body + size + (size & 1));
    }
    throw InvalidDataException(what + "WAV file without a data chunk");
}

// libsndfile reads from the bytes in memory through these callbacks.
struct MemoryReader {
    // Borrowed, not copied: the bytes must outlive the sound file that reads through this struct.
    const Bytes* bytes;
    sf_count_t pos = 0;

    static sf_count_t Length(void* self) { return static_cast<sf_count_t>(static_cast<MemoryReader*>(self)->bytes->size()); }
    static sf_count_t Seek(sf_count_t offset, int whence, void* self) {
        auto* r = static_cast<MemoryReader*>(self);
        const sf_count_t size = Length(self);
        sf_count_t to = whence == SEEK_SET ? offset : whence == SEEK_CUR ? r->pos + offset : size + offset;
        // Clamping keeps the position between 0 and the size, which Read relies on when it works
        // out what is left.
        r->pos = std::clamp<sf_count_t>(to, 0, size);
        return r->pos;
    }
    static sf_count_t Read(void* out, sf_count_t count, void* self) {
        auto* r = static_cast<MemoryReader*>(self);
        // Near the end a read is shortened: at position 96 of 100, a request for 10 gives 4, and
        // the next gives 0.
        const sf_count_t n = std::clamp<sf_count_t>(Length(self) - r->pos, 0, count);
        if (n > 0) std::memcpy(out, r->bytes->data() + r->pos, static_cast<size_t>(n));
        r->pos += n;
        return n;
    }
    static sf_count_t Write(const void*, sf_count_t, void*) { return 0; }
    static sf_count_t Tell(void* self) { return static_cast<MemoryReader*>(self)->pos; }
};

struct SndFileCloser {
    void operator()(SNDFILE* f) const { sf_close(f); }
};

} // namespace

DecodedAudio DecodeAudio(const std::string& what, const Bytes& encoded) {
    const bool isWav = StartsWith(encoded, "RIFF");
    const bool isOgg = StartsWith(encoded, "OggS");
    if (!isWav && !isOgg) throw InvalidDataException(what + "not a WAV or Ogg Vorbis file");
    if (isWav) CheckWavChunks(what, encoded);

    // Declared before the file handle so that it is destroyed after it; sf_close may still use the
    // callbacks.
    MemoryReader reader{&encoded};
    SF_VIRTUAL_IO io{&MemoryReader::Length, &MemoryReader::Seek, &MemoryReader::Read, &MemoryReader::Write,
                     &MemoryReader::Tell};
    SF_INFO info{};
    std::unique_ptr<SNDFILE, SndFileCloser> file(sf_open_virtual(&io, SFM_READ, &info, &reader));
    // A failed open leaves no handle to ask, so the null argument fetches the library's error for
    // that open.
    if (!file) throw InvalidDataException(what + "cannot decode: " + sf_strerror(nullptr));

    const int major = info.format & SF_FORMAT_TYPEMASK;
    const int subtype = info.format & SF_FORMAT_SUBMASK;
    // libsndfile reports WAV files with the extensible format header as a separate type, WAVEX.
    const bool wavOk = isWav && (major == SF_FORMAT_WAV || major == SF_FORMAT_WAVEX);
    const bool oggOk = isOgg && major == SF_FORMAT_OGG && subtype == SF_FORMAT_VORBIS;
    if (!wavOk && !oggOk) throw InvalidDataException(what + "unsupported audio encoding (WAV or Ogg Vorbis expected)");
    // Checked before the channel count sizes any buffer below.
    if (info.channels <= 0 || info.channels > kMaxAudioChannels)
        throw InvalidDataException(what + std::to_string(info.channels) + " channels (1 to " +
                                   std::to_string(kMaxAudioChannels) + " allowed)");
    if (info.samplerate < kMinAudioFrequency || info.samplerate > kMaxAudioFrequency)
        throw InvalidDataException(what + "sample rate " + std::to_string(info.samplerate) + " Hz out of range");

    DecodedAudio out;
    out.channels = info.channels;
    out.frequency = info.samplerate;
    // The frame count in the header is only a hint: read until the end, within the bound.
    if (info.frames > 0) out.samples.reserve(static_cast<size_t>(std::min<int64_t>(info.frames * info.channels, kMaxAudioSamples)));
    constexpr sf_count_t kChunkFrames = 4096;
    std::vector<float> chunk(static_cast<size_t>(kChunkFrames * info.channels));
    for (;;) {
        // Counts frames, not floats: a full stereo read returns 4096 and fills 8192 floats.
        const sf_count_t got = sf_readf_float(file.get(), chunk.data(), kChunkFrames);
        if (got <= 0) break;
        const auto n = static_cast<size_t>(got * info.channels);
        // Tested before appending, so the output never grows past the bound. The bound counts
        // floats over all channels, so stereo gets half as many frames.
        if (static_cast<int64_t>(out.samples.size() + n) > kMaxAudioSamples)
            throw InvalidDataException(what + "longer than " + std::to_string(kMaxAudioSamples) + " samples");
        // A float file may hold NaN or infinity, which would spread through every mix.
        for (size_t i = 0; i < n; ++i) out.samples.push_back(std::isfinite(chunk[i]) ? chunk[i] : 0.0f);
    }
    // The loop ends alike at the end of the file and on a read error; only this check tells them
    // apart, and it discards what was decoded so far.
    if (sf_error(file.get()) != SF_ERR_NO_ERROR)
        throw InvalidDataException(what + "damaged audio data: " + sf_strerror(file.get()));
    return out;
}

} // namespace engine::detail
