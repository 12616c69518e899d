#pragma once
// The metadata supplement of the code loader: images of the player's own
// ahead-of-time compiled assemblies, handed over at start-up so that loaded
// game code can use their generic code. Native modules need nothing from
// them, so the supplement checks and keeps a record of each image, which is
// what start-up can be tested against.
//
//   auto result = engine::MetadataSupplement::Load(image, engine::MetadataMode::SuperSet);
#include "engine/core/File.h"

#include <cstdint>
#include <vector>

namespace engine {

// How an image relates to what was compiled in: the same assembly exactly,
// or a superset of it.
enum class MetadataMode { Consistent, SuperSet };

enum class MetadataLoadResult {
    Ok = 0,
    BadImage,      // empty
    AlreadyLoaded, // the same image was supplemented before
};

const char* MetadataLoadResultName(MetadataLoadResult result);

struct MetadataImageRecord {
    size_t size;
    uint32_t crc32;
    MetadataMode mode;
    MetadataLoadResult result;
};

class MetadataSupplement {
public:
    static MetadataLoadResult Load(const Bytes& image, MetadataMode mode);
    // Every image handed over, in order, whatever its result.
    static std::vector<MetadataImageRecord> images();
    static void ResetForTesting();
};

} // namespace engine
