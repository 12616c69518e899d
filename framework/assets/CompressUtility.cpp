/*
 * Runs zlib over whole byte arrays, feeding input and draining output in pieces because zlib's
 * counters can be narrower than size_t. Both methods share one loop shape: refill the input when
 * it is used up, make output room, call zlib, then add what was written to the running total.
 * Compress ends when zlib reports the end of the stream. Decompress goes on through further
 * members until the input is used up, and checks the output cap along the way.
 */
#include "framework/assets/CompressUtility.h"

#include "engine/core/Errors.h"

#include <algorithm>
#include <fmt/format.h>
#include <limits>
#include <new>
#include <zlib.h>

namespace vela {

namespace {

constexpr int kGzipWindowBits = 15 + 16; // 32 KiB window, gzip wrapper only
constexpr size_t kReadStep = 4096;       // smallest output room of one inflate call
// zlib counts in uInt; feed and drain it in pieces below that.
constexpr size_t kMaxPiece = std::numeric_limits<uInt>::max() / 2 + 1;

} // namespace

std::vector<uint8_t> CompressUtility::Compress(const std::vector<uint8_t>& data) {
    z_stream zs{};
    if (deflateInit2(&zs, Z_DEFAULT_COMPRESSION, Z_DEFLATED, kGzipWindowBits, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
        throw std::bad_alloc();
    }
    // The bound covers at most the first piece, which keeps the cast in range; larger inputs rely
    // on the doubling in the loop.
    std::vector<uint8_t> out(deflateBound(&zs, static_cast<uLong>(std::min(data.size(), kMaxPiece))));
    size_t in = 0, produced = 0;
    int rc = Z_OK;
    while (rc != Z_STREAM_END) {
        if (zs.avail_in == 0 && in < data.size()) {
            size_t piece = std::min(kMaxPiece, data.size() - in);
            zs.next_in = const_cast<Bytef*>(data.data() + in);
            zs.avail_in = static_cast<uInt>(piece);
            in += piece;
        }
        if (produced == out.size()) out.resize(out.size() * 2);
        size_t room = std::min(kMaxPiece, out.size() - produced);
        zs.next_out = out.data() + produced;
        zs.avail_out = static_cast<uInt>(room);
        // Z_FINISH is given once the last piece has been handed over and repeated until
        // Z_STREAM_END. Empty input meets the condition on the first pass, so it still yields a
        // complete gzip member.
        rc = deflate(&zs, in == data.size() ? Z_FINISH : Z_NO_FLUSH);
        produced += room - zs.avail_out;
        // Z_BUF_ERROR only means that no progress was possible, so the loop goes round again with
        // more room.
        if (rc != Z_OK && rc != Z_STREAM_END && rc != Z_BUF_ERROR) {
            deflateEnd(&zs);
            throw engine::InvalidOperationException(fmt::format("gzip compression failed ({})", rc));
        }
    }
    deflateEnd(&zs);
    out.resize(produced);
    return out;
}

std::vector<uint8_t> CompressUtility::Decompress(const std::vector<uint8_t>& data, size_t maxOutputBytes) {
    z_stream zs{};
    if (inflateInit2(&zs, kGzipWindowBits) != Z_OK) throw std::bad_alloc();
    // Releases the inflate state on every way out, including the throws below.
    struct End {
        z_stream* zs;
        ~End() { inflateEnd(zs); }
    } end{&zs};

    // Inflate straight into the result, doubling it whenever less than 4096
    // bytes of room are left. The last member's length field (ISIZE) is a good
    // first size; it is only a hint, so a forged one is capped.
    size_t guess = data.size() * 4;
    // A gzip member has at least a 10-byte header and an 8-byte trailer, so shorter input holds no
    // length field to read.
    if (data.size() >= 18) {
        const uint8_t* t = data.data() + data.size() - 4;
        size_t isize = static_cast<size_t>(t[0]) | static_cast<size_t>(t[1]) << 8 |
                       static_cast<size_t>(t[2]) << 16 | static_cast<size_t>(t[3]) << 24;
        // A 1000-byte input that claims 4 GB gets a first guess of only 64000 bytes; real output
        // beyond that is reached by doubling.
        guess = std::min(isize, data.size() * 64);
    }
    guess = std::min(guess, maxOutputBytes);
    std::vector<uint8_t> out(guess + kReadStep);
    size_t in = 0, produced = 0;
    int membersDone = 0;
    for (;;) {
        if (zs.avail_in == 0 && in < data.size()) {
            size_t piece = std::min(kMaxPiece, data.size() - in);
            zs.next_in = const_cast<Bytef*>(data.data() + in);
            zs.avail_in = static_cast<uInt>(piece);
            in += piece;
        }
        if (produced > maxOutputBytes)
            throw engine::InvalidDataException(fmt::format("the gzip stream inflates to more than {} bytes", maxOutputBytes));
        // At this point produced is at most maxOutputBytes, so even the capped size leaves 4097
        // bytes or more. With a cap of 1000 and 1000 bytes produced, the buffer grows to no more
        // than 5097. That spare room lets inflate write past the cap, which is how an overrun gets
        // noticed.
        if (out.size() - produced < kReadStep) out.resize(std::min(out.size() * 2, maxOutputBytes + kReadStep + 1));
        size_t room = std::min(kMaxPiece, out.size() - produced);
        zs.next_out = out.data() + produced;
        zs.avail_out = static_cast<uInt>(room);
        int rc = inflate(&zs, Z_NO_FLUSH);
        produced += room - zs.avail_out;
        if (rc == Z_STREAM_END) {
            if (zs.avail_in == 0 && in == data.size()) break;
            // Another member follows (RFC 1952 allows a series of members).
            ++membersDone;
            // The reset keeps the input position, so the next member is read from where this one
            // ended. Trailing bytes that are not gzip then fail in inflate, and the message tells
            // how many members came before.
            if (inflateReset(&zs) != Z_OK) throw std::bad_alloc();
            continue;
        }
        if (rc == Z_MEM_ERROR) throw std::bad_alloc();
        if (rc != Z_OK && rc != Z_BUF_ERROR) {
            throw engine::InvalidDataException(fmt::format(
                "not a valid gzip stream{}: {}",
                membersDone > 0 ? fmt::format(" (in what follows member {})", membersDone) : std::string(),
                zs.msg ? zs.msg : "damaged data"));
        }
        // Out of input with output room left: the stream ended early.
        if (zs.avail_in == 0 && in == data.size() && zs.avail_out != 0) {
            throw engine::InvalidDataException(data.empty() ? "not a gzip stream: the input is empty"
                                                            : "gzip stream is truncated");
        }
    }
    // The break above leaves right after inflate has written, without passing the check at the top
    // of the loop, so the last output is checked here.
    if (produced > maxOutputBytes)
        throw engine::InvalidDataException(fmt::format("the gzip stream inflates to more than {} bytes", maxOutputBytes));
    out.resize(produced);
    return out;
}

} // namespace vela
