// gzip decompression of arbitrary bytes: it either fails with an invalid-data
// error or returns bytes that compress and decompress back to themselves.
#include "framework/assets/CompressUtility.h"

#include "engine/core/Errors.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<uint8_t> input(data, data + size);
    std::vector<uint8_t> output;
    try {
        output = vela::CompressUtility::Decompress(input);
    } catch (const engine::InvalidDataException&) {
        return 0;
    }
    if (vela::CompressUtility::Decompress(vela::CompressUtility::Compress(output)) != output) std::abort();
    return 0;
}
