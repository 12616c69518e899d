#pragma once
// The per-build configuration record: which channel and version this build
// is, where the update services are, and how resources are found. It ships
// among the built-in resources as the data asset "AppConfig", stored as
//
//   Resources/AppConfig.asset:
//   {"type": "AppConfig", "data": {"channel": "gp", "channelName": "GooglePlay",
//     "packageName": "com.vela.app", "appDownloadURL": "https://...", "appVersion": "1.0.0",
//     "appVerCode": 1, "useHotCodeRuntime": true, "allowAppUpdate": true,
//     "resUseMode": 2, "builtInResType": 1,
//     "fetchUpdateURL": "http://127.0.0.1:8080", "resUpdateURL": "http://127.0.0.1:8081"}}
//
// Every field is required but "hotfixAssemblyFiles"; the two enumerations are
// stored as their numbers and kept as read (their users reject values outside
// the members). "hotfixAssemblyFiles", when present, is the game's own list of
// code modules, in load order (["Game.dll.bytes"] for a one-module game):
// plain file names ending in ".dll.bytes", each once, at most
// kMaxHotfixAssemblyFiles. Without it the shell loads its default five.
#include "framework/core/ResUseMode.h"

#include "engine/assets/DataAsset.h"

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vela {

class AppConfig final : public engine::DataAsset {
public:
    // Where the build tooling writes the record, its name and file suffix.
    static constexpr const char* kResourcePath = "Assets/AppRes/Resources";
    static constexpr const char* kAppConfigFile = "AppConfig";
    static constexpr const char* kSuffix = ".asset";
    static constexpr size_t kMaxHotfixAssemblyFiles = 64;

    // The loaded record; loaded on first use and again whenever the platform
    // destroyed the held one. Throws engine::FileNotFoundException when the
    // build carries no record.
    static std::shared_ptr<AppConfig> Instance();

    // Makes the record from its saved fields; throws engine::InvalidDataException
    // naming a field that is missing or of the wrong type.
    static std::shared_ptr<AppConfig> FromData(std::string name, const nlohmann::ordered_json& data);
    // The fields in declaration order, as they are saved.
    nlohmann::ordered_json ToJson() const;

    std::string channel;
    std::string channelName;
    std::string packageName;
    std::string appDownloadURL;
    std::string appVersion;
    int32_t appVerCode = 0;
    bool useHotCodeRuntime = false;
    bool allowAppUpdate = false;
    ResUseMode resUseMode = ResUseMode::EditorAsset;
    BuiltInResType builtInResType = BuiltInResType::NoVersion;
    std::string fetchUpdateURL;
    std::string resUpdateURL;
    std::optional<std::vector<std::string>> hotfixAssemblyFiles;

    AppConfig(std::string name, nlohmann::ordered_json data);
};

} // namespace vela
