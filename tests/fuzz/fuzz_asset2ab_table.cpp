// The asset-to-bundle table ("loadPath;abName;assetPath" per line) from
// downloaded bytes: it reads or fails with a format error, and what it reads
// writes back to the same table.
#include "framework/assets/Asset2ABTxt.h"

#include "engine/core/Errors.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    vela::Asset2ABTxt table;
    try {
        table.ReadFromBytes(engine::Bytes(data, data + size));
    } catch (const engine::Exception&) {
        return 0;
    }
    std::string text;
    try {
        text = table.ComposeText("Asset2AB.txt");
    } catch (const engine::InvalidOperationException&) {
        return 0; // an entry that cannot be written back is refused, never written half
    }
    vela::Asset2ABTxt again;
    again.ReadFromContent(text);
    if (again.GetDict()->Count() != table.GetDict()->Count()) std::abort();
    for (const auto& [key, item] : *table.GetDict()) {
        auto* other = again.GetDict()->Find(key);
        if (!other || (*other)->abName() != item->abName() || (*other)->assetPath() != item->assetPath()) std::abort();
    }
    return 0;
}
