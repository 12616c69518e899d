/*
 * Encodes float samples to audio files in memory by giving libsndfile a set of callbacks in place
 * of a real file. EncodeAudio opens the virtual file over a MemoryWriter, feeds it frames in
 * pieces, closes it and returns the collected bytes. Sine makes a mono signal that can serve as
 * input.
 */
#include "tests/support/SampleAudio.h"

#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <stdexcept>

namespace vela::test {

namespace {

// A growable byte buffer with a file position, shaped for SF_VIRTUAL_IO. The callbacks are static
// because libsndfile is a C library; it passes the writer back as the `self` pointer.
struct MemoryWriter {
    Bytes bytes;
    sf_count_t pos = 0;

    static MemoryWriter& Of(void* self) { return *static_cast<MemoryWriter*>(self); }
    static sf_count_t Length(void* self) { return static_cast<sf_count_t>(Of(self).bytes.size()); }
    static sf_count_t Seek(sf_count_t offset, int whence, void* self) {
        auto& w = Of(self);
        // SEEK_END is the remaining case and counts from the current length.
        w.pos = whence == SEEK_SET ? offset : whence == SEEK_CUR ? w.pos + offset : Length(self) + offset;
        return w.pos;
    }
    static sf_count_t Read(void* out, sf_count_t count, void* self) {
        auto& w = Of(self);
        // Clamped to what is left, so reading at or past the end returns 0.
        sf_count_t n = std::max<sf_count_t>(0, std::min(count, Length(self) - w.pos));
        if (n > 0) std::memcpy(out, w.bytes.data() + w.pos, static_cast<size_t>(n));
        w.pos += n;
        return n;
    }
    static sf_count_t Write(const void* data, sf_count_t count, void* self) {
        auto& w = Of(self);
        // Grows only when the write passes the end. After a seek back, the encoder overwrites
        // bytes in place, as it does to fill in header sizes.
        if (w.pos + count > Length(self)) w.bytes.resize(static_cast<size_t>(w.pos + count));
        std::memcpy(w.bytes.data() + w.pos, data, static_cast<size_t>(count));
        w.pos += count;
        return count;
    }
    static sf_count_t Tell(void* self) { return Of(self).pos; }
};

} // namespace

Bytes EncodeAudio(AudioFileKind kind, int channels, int frequency, const std::vector<float>& interleaved) {
    SF_INFO info{};
    info.channels = channels;
    info.samplerate = frequency;
    info.format = kind == AudioFileKind::Wav16       ? SF_FORMAT_WAV | SF_FORMAT_PCM_16
                  : kind == AudioFileKind::OggVorbis ? SF_FORMAT_OGG | SF_FORMAT_VORBIS
                                                     : SF_FORMAT_FLAC | SF_FORMAT_PCM_16;
    MemoryWriter writer;
    SF_VIRTUAL_IO io{&MemoryWriter::Length, &MemoryWriter::Seek, &MemoryWriter::Read, &MemoryWriter::Write,
                     &MemoryWriter::Tell};
    SNDFILE* file = sf_open_virtual(&io, SFM_WRITE, &info, &writer);
    if (!file) throw std::runtime_error(std::string("EncodeAudio: ") + sf_strerror(nullptr));
    // Counts whole frames: 7 samples in 2 channels make 3 frames, and the odd sample is left out.
    const auto frames = static_cast<sf_count_t>(interleaved.size() / static_cast<size_t>(channels));
    // In pieces: the Vorbis encoder crashes on one very large write.
    constexpr sf_count_t kPiece = 4096;
    for (sf_count_t at = 0; at < frames; at += kPiece) {
        // Counted in frames, so the sample pointer advances by `at * channels`. 10000 frames go
        // out as 4096, 4096 and 1808.
        const sf_count_t n = std::min(kPiece, frames - at);
        if (sf_writef_float(file, interleaved.data() + at * channels, n) != n) throw std::runtime_error("EncodeAudio: short write");
    }
    // Closing flushes the encoder and completes the headers, so the bytes are finished only after
    // this call.
    sf_close(file);
    return writer.bytes;
}

std::vector<float> Sine(int64_t frames, double hz, int frequency, float amplitude) {
    std::vector<float> out(static_cast<size_t>(frames));
    // One period takes frequency / hz samples: 1000 Hz at 48000 gives 48, with the first peak at
    // sample 12.
    for (int64_t i = 0; i < frames; ++i)
        out[static_cast<size_t>(i)] = amplitude * static_cast<float>(std::sin(2 * M_PI * hz * static_cast<double>(i) / frequency));
    return out;
}

} // namespace vela::test
