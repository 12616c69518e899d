// Applying arbitrary bytes as a patch to a fixed base, and reading them as a
// patch index (as text and as the published compressed file): each either
// fails with an invalid-data error or gives output within its bounds (a
// rebuilt file no larger than asked, an index that writes back to the same items).
#include "framework/assets/ZstdDelta.h"
#include "framework/verupdate/PatchIndex.h"

#include "engine/core/Errors.h"

#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::vector<uint8_t> base = [] {
        std::vector<uint8_t> b(4096);
        for (size_t i = 0; i < b.size(); ++i) b[i] = static_cast<uint8_t>(i * 31 + i / 7);
        return b;
    }();
    const std::vector<uint8_t> input(data, data + size);
    constexpr size_t kMaxOutput = 1 << 16;
    try {
        if (vela::ZstdDelta::ApplyPatch(base, input, kMaxOutput).size() > kMaxOutput) std::abort();
    } catch (const engine::InvalidDataException&) {
    }
    const std::string manifest = "3c9d0a6be4f1b8e2d7c5a4f3e2b1c0d9.txt";
    try {
        vela::PatchIndex index = vela::PatchIndex::Parse(std::string(input.begin(), input.end()), manifest);
        if (vela::PatchIndex::Parse(index.ToText(), manifest).ToText() != index.ToText()) std::abort();
    } catch (const engine::InvalidDataException&) {
    }
    try {
        if (vela::PatchIndex::FromFile(input, manifest).ToText().size() > vela::PatchIndex::kMaxBytes) std::abort();
    } catch (const engine::InvalidDataException&) {
    }
    return 0;
}
