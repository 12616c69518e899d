#pragma once
// Binary patches and compressed copies of resource files, both one zstd frame.
//
// A patch rebuilds a file from an older file (its base): the base is the
// frame's raw prefix ("patch-from" mode, with long-distance matching, so a
// change deep inside a large file still finds the unchanged bytes far back).
// A compressed copy is the same with an empty base.
//
//   Bytes patch = ZstdDelta::MakePatch(oldBundle, newBundle);
//   Bytes rebuilt = ZstdDelta::ApplyPatch(oldBundle, patch, entrySize);
//
// Applying is bounded: the output is never larger than the caller's
// `maxOutputBytes` (the size the manifest promises), and a frame is refused
// before any decoding when it does not say its content size, says more than
// that, or asks for a window larger than its base and output need (their sum,
// rounded up to a power of two): memory is the base, the output and a fixed
// decoder state, whatever the patch says. The frame carries a checksum of its
// output, so a damaged patch or one applied to another base fails rather
// than producing other bytes (the caller still checks the result's MD5).
//
// Errors: everything wrong with a patch or a compressed copy throws
// engine::InvalidDataException with a one-line reason. Thread-safe.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace vela {

class ZstdDelta {
public:
    using Bytes = std::vector<uint8_t>;

    // The level respack publishes with: slow to make, as fast as any to apply.
    static constexpr int kDefaultLevel = 19;

    static Bytes MakePatch(const Bytes& base, const Bytes& target, int level = kDefaultLevel);
    static Bytes Compress(const Bytes& data, int level = kDefaultLevel);

    static Bytes ApplyPatch(const Bytes& base, const Bytes& patch, size_t maxOutputBytes);
    static Bytes Decompress(const Bytes& compressed, size_t maxOutputBytes);

    // The largest window a frame may ask for with this base and output bound.
    static uint64_t WindowLimit(size_t baseBytes, size_t maxOutputBytes);
};

} // namespace vela
