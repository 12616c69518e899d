/*
 * Classifies each image by size and CRC-32 against those accepted earlier and logs every attempt
 * under one mutex, without keeping the image bytes.
 */
#include "engine/platform/MetadataSupplement.h"

#include <mutex>
#include <zlib.h>

namespace engine {

namespace {

struct SupplementState {
    std::mutex mutex;
    std::vector<MetadataImageRecord> images;
};

SupplementState& S() {
    static SupplementState* s = new SupplementState();
    return *s;
}

} // namespace

const char* MetadataLoadResultName(MetadataLoadResult result) {
    switch (result) {
    case MetadataLoadResult::Ok: return "Ok";
    case MetadataLoadResult::BadImage: return "BadImage";
    case MetadataLoadResult::AlreadyLoaded: return "AlreadyLoaded";
    }
    return "?";
}

MetadataLoadResult MetadataSupplement::Load(const Bytes& image, MetadataMode mode) {
    // Computed before the lock is taken, so hashing a large image does not hold up other threads.
    uint32_t crc = static_cast<uint32_t>(::crc32_z(0L, image.data(), image.size()));
    auto& s = S();
    std::lock_guard lock(s.mutex);
    MetadataLoadResult result = MetadataLoadResult::Ok;
    if (image.empty()) {
        result = MetadataLoadResult::BadImage;
    } else {
        // Only accepted images count as earlier ones, and the mode is not compared: the same bytes
        // under another mode are still AlreadyLoaded.
        for (auto& r : s.images)
            if (r.result == MetadataLoadResult::Ok && r.size == image.size() && r.crc32 == crc)
                result = MetadataLoadResult::AlreadyLoaded;
    }
    s.images.push_back({image.size(), crc, mode, result});
    return result;
}

std::vector<MetadataImageRecord> MetadataSupplement::images() {
    auto& s = S();
    std::lock_guard lock(s.mutex);
    return s.images;
}

void MetadataSupplement::ResetForTesting() {
    auto& s = S();
    std::lock_guard lock(s.mutex);
    s.images.clear();
}

} // namespace engine
