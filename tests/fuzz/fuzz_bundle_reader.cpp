// Feeds arbitrary bytes to the asset bundle reader as a bundle file and loads
// every asset it lists. Damaged input must end in a logged error, never a
// crash, a leak or undefined behaviour.
#include "engine/assets/AssetBundle.h"
#include "engine/core/Debug.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool kQuiet = [] {
        engine::Debug::SetSink([](engine::LogType, const std::string&) {});
        return true;
    }();
    (void)kQuiet;
    auto bundle = engine::AssetBundle::LoadFromMemory(engine::Bytes(data, data + size));
    if (!bundle) return 0;
    for (auto& info : bundle->GetAssetInfos()) {
        bundle->LoadAsset<engine::Asset>(info.name);
        bundle->LoadAsset<engine::Asset>(info.name); // cached the second time
    }
    bundle->Unload(true);
    return 0;
}
