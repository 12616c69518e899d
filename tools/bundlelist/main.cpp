// bundlelist: prints the assets of asset bundle files, one line each:
//   <kind> <stored bytes> <name>
// and, for a bundle manifest among them, every bundle with its full
// dependency list. Exits 1 when a file cannot be read as a bundle.
#include "cli/CommandLine.h"

#include "engine/assets/AssetBundle.h"
#include "engine/assets/AssetBundleManifest.h"
#include "engine/core/Debug.h"

#include <cstdio>
#include <string>
#include <vector>

namespace {

// The engine's reason for the failure at hand, said once in the tool's own line.
std::string g_engineReason;

std::string Reason() { return g_engineReason.empty() ? std::string() : ": " + vela::cli::Printable(g_engineReason); }

void PrintManifest(const engine::AssetBundleManifest& manifest) {
    for (auto& bundle : manifest.GetAllAssetBundles()) {
        std::string line = "  bundle " + bundle + ":";
        for (auto& dep : manifest.GetAllDependencies(bundle)) line += " " + dep;
        std::printf("%s\n", line.c_str());
    }
}

int List(const std::string& path) {
    g_engineReason.clear();
    auto bundle = engine::AssetBundle::LoadFromFile(path);
    if (!bundle) {
        std::fprintf(stderr, "bundlelist: %s cannot be read as an asset bundle%s\n", vela::cli::Printable(path).c_str(),
                     Reason().c_str());
        return vela::cli::kExitFailed;
    }
    std::printf("%s: bundle \"%s\", %zu assets\n", vela::cli::Printable(path).c_str(), vela::cli::Printable(bundle->name()).c_str(),
                bundle->GetAssetInfos().size());
    for (auto& info : bundle->GetAssetInfos()) {
        std::printf("%-24s %10llu %s\n", vela::cli::Printable(info.type).c_str(), static_cast<unsigned long long>(info.size),
                    vela::cli::Printable(info.name).c_str());
        if (info.type == "AssetBundleManifest") {
            g_engineReason.clear();
            auto manifest = bundle->LoadAsset<engine::AssetBundleManifest>(info.name);
            if (!manifest) {
                std::fprintf(stderr, "bundlelist: %s: the manifest %s cannot be read%s\n", vela::cli::Printable(path).c_str(),
                             vela::cli::Printable(info.name).c_str(), Reason().c_str());
                bundle->Unload(true);
                return vela::cli::kExitFailed;
            }
            PrintManifest(*manifest);
        }
    }
    bundle->Unload(true);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    std::vector<std::string> files;
    CLI::App app("Prints the assets of asset bundle files, one line each: <kind> <stored bytes> <name>,\n"
                 "and for a bundle manifest every bundle with its full dependency list.",
                 "bundlelist");
    vela::cli::Prepare(app, "exit codes: 0 every file listed, 1 a file cannot be read as a bundle, 2 a wrong command line\n"
                            "a file whose name starts with '-' goes after --");
    // Not marked required, so that an unknown option is named as such before a missing file.
    app.add_option("files", files, "asset bundle files")
        ->type_name("BUNDLE_FILE")
        ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
    if (auto exit = vela::cli::Parse(app, argc, argv)) return *exit;
    if (files.empty()) {
        std::fprintf(stderr, "bundlelist: give one or more bundle files\nrun 'bundlelist --help' for the options\n");
        return vela::cli::kExitUsage;
    }
    // The engine's own lines on a file it cannot read carry the reason; it goes into the tool's one line.
    engine::Debug::SetSink([](engine::LogType, const std::string& message) { g_engineReason = message; });
    int status = vela::cli::kExitOk;
    for (const auto& file : files)
        if (List(file) != vela::cli::kExitOk) status = vela::cli::kExitFailed;
    return status;
}
