/*
 * Builds PNG and WAV files byte by byte without an image or audio library. Small helpers append
 * numbers in a fixed byte order, whatever the machine's own: big-endian for PNG, little-endian for
 * WAV. MakePng wraps its rows in a zlib stream and then in chunks with checksums, while MakeWav
 * writes the body first so that the outer size can be taken from it.
 */
#include "tests/support/SampleMedia.h"

#include <algorithm>
#include <cstring>

namespace vela::test {

namespace {

void Put32BE(Bytes& out, uint32_t v) {
    for (int s = 24; s >= 0; s -= 8) out.push_back(static_cast<uint8_t>(v >> s));
}
void Put32LE(Bytes& out, uint32_t v) {
    for (int s = 0; s < 32; s += 8) out.push_back(static_cast<uint8_t>(v >> s));
}
void Put16LE(Bytes& out, uint16_t v) {
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}
void PutText(Bytes& out, const char* text) { out.insert(out.end(), text, text + std::strlen(text)); }

void PngChunk(Bytes& out, const char* type, const Bytes& data) {
    // The length counts the data alone, while the CRC below covers the type and the data.
    Put32BE(out, static_cast<uint32_t>(data.size()));
    Bytes typed(type, type + 4);
    typed.insert(typed.end(), data.begin(), data.end());
    out.insert(out.end(), typed.begin(), typed.end());
    Put32BE(out, Crc32(typed.data(), typed.size()));
}

// A zlib stream of stored (uncompressed) deflate blocks.
Bytes ZlibStored(const Bytes& raw) {
    Bytes out{0x78, 0x01};
    size_t pos = 0;
    // A do-while, so that empty input still yields the one final block that a stream needs.
    do {
        // A stored block has a 16-bit length: 70000 bytes become blocks of 65535 and 4465, the
        // second marked as last.
        size_t n = std::min<size_t>(raw.size() - pos, 65535);
        bool last = pos + n == raw.size();
        out.push_back(last ? 1 : 0);
        out.push_back(static_cast<uint8_t>(n));
        out.push_back(static_cast<uint8_t>(n >> 8));
        // The length is followed by its complement, which decoders check.
        out.push_back(static_cast<uint8_t>(~n));
        out.push_back(static_cast<uint8_t>(~n >> 8));
        out.insert(out.end(), raw.begin() + static_cast<long>(pos), raw.begin() + static_cast<long>(pos + n));
        pos += n;
    } while (pos < raw.size());
    // Adler-32 of the uncompressed bytes, which ends a zlib stream. For 00 80 80 80, a row of one
    // pixel, a ends at 385 and b at 772.
    uint32_t a = 1, b = 0;
    for (uint8_t c : raw) {
        a = (a + c) % 65521;
        b = (b + a) % 65521;
    }
    Put32BE(out, (b << 16) | a);
    return out;
}

} // namespace

uint32_t Crc32(const uint8_t* data, size_t size, uint32_t crc) {
    // Undoes the final inversion of an earlier call, so passing that result as `crc` continues the
    // checksum over the next piece.
    crc = ~crc;
    for (size_t i = 0; i < size; ++i) {
        crc ^= data[i];
        // The subtraction gives all ones when the low bit is set and zero otherwise, so the
        // polynomial is applied without a branch.
        for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

Bytes MakePng(uint32_t width, uint32_t height) {
    Bytes out{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    Bytes ihdr;
    Put32BE(ihdr, width);
    Put32BE(ihdr, height);
    ihdr.insert(ihdr.end(), {8, 2, 0, 0, 0}); // 8-bit RGB, deflate, no filter, no interlace
    PngChunk(out, "IHDR", ihdr);
    Bytes rows;
    for (uint32_t y = 0; y < height; ++y) {
        // A filter byte precedes each row, so a row takes 1 + 3 x width bytes.
        rows.push_back(0); // filter: none
        rows.insert(rows.end(), static_cast<size_t>(width) * 3, 0x80);
    }
    PngChunk(out, "IDAT", ZlibStored(rows));
    PngChunk(out, "IEND", {});
    return out;
}

Bytes MakeWav(const WavFormat& f, uint32_t frames, bool extraChunk) {
    // Bytes per frame across the channels: 2 channels of 16 bits give 4, and 100 frames then take
    // 400 bytes.
    const uint16_t blockAlign = static_cast<uint16_t>(f.channels * f.bitsPerSample / 8);
    const uint32_t dataSize = frames * blockAlign;
    Bytes body;
    PutText(body, "WAVE");
    PutText(body, "fmt ");
    Put32LE(body, 16);
    Put16LE(body, f.format);
    Put16LE(body, f.channels);
    Put32LE(body, f.sampleRate);
    Put32LE(body, f.sampleRate * blockAlign);
    Put16LE(body, blockAlign);
    Put16LE(body, f.bitsPerSample);
    if (extraChunk) {
        PutText(body, "LIST");
        // The size leaves out the pad byte, as RIFF requires, though the outer size includes it.
        Put32LE(body, 5);
        PutText(body, "INFOx");
        body.push_back(0); // pad to an even length
    }
    PutText(body, "data");
    Put32LE(body, dataSize);
    body.insert(body.end(), dataSize, 0);
    Bytes out;
    PutText(out, "RIFF");
    // Counts what follows this field, "WAVE" included: 36 bytes plus the samples, or 50 plus the
    // samples with the extra chunk.
    Put32LE(out, static_cast<uint32_t>(body.size()));
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

} // namespace vela::test
