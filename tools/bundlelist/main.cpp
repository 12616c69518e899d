// bundlelist: prints the assets of asset bundle files, one line each:
//   <kind> <stored bytes> <name>
// and, for a bundle manifest among them, every bundle with its full
// dependency list. Exits 1 when a file cannot be read as a bundle.
#include "engine/assets/AssetBundle.h"
#include "engine/assets/AssetBundleManifest.h"
#include "engine/core/Debug.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace {

void PrintManifest(const engine::AssetBundleManifest& manifest) {
    for (auto& bundle : manifest.GetAllAssetBundles()) {
        std::string line = "  bundle " + bundle + ":";
        for (auto& dep : manifest.GetAllDependencies(bundle)) line += " " + dep;
        std::printf("%s\n", line.c_str());
    }
}

int List(const std::string& path) {
    auto bundle = engine::AssetBundle::LoadFromFile(path);
    if (!bundle) return 1;
    std::printf("%s: bundle \"%s\", %zu assets\n", path.c_str(), bundle->name().c_str(), bundle->GetAssetInfos().size());
    for (auto& info : bundle->GetAssetInfos()) {
        std::printf("%-24s %10llu %s\n", info.type.c_str(), static_cast<unsigned long long>(info.size), info.name.c_str());
        if (info.type == "AssetBundleManifest") {
            auto manifest = bundle->LoadAsset<engine::AssetBundleManifest>(info.name);
            if (!manifest) {
                bundle->Unload(true);
                return 1;
            }
            PrintManifest(*manifest);
        }
    }
    bundle->Unload(true);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2 || std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0) {
        std::fprintf(argc < 2 ? stderr : stdout, "usage: bundlelist BUNDLE_FILE...\n");
        return argc < 2 ? 2 : 0;
    }
    int status = 0;
    for (int i = 1; i < argc; ++i)
        if (List(argv[i]) != 0) status = 1;
    return status;
}
