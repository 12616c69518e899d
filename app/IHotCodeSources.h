#pragma once
// Where the hot-code steps of the boot get their inputs: the build's
// configuration, the built-in resources, the asset layer and the key that
// hot modules are signed with. The shell's own implementation reads
// AppConfig, Resources, AssetManager and BuildSettings; tests hand in theirs.
#include "engine/core/File.h"

#include <optional>
#include <string>
#include <vector>

namespace vela {

class IHotCodeSources {
public:
    virtual ~IHotCodeSources() = default;

    // AppConfig's useHotCodeRuntime: whether metadata images are supplemented
    // and the game's modules are loaded from the resources at all.
    virtual bool useHotCodeRuntime() = 0;
    // The bytes of the built-in text asset at `path` ("AOTDlls/App.dll");
    // throws engine::FileNotFoundException when the package has none.
    virtual engine::Bytes LoadBuiltInTextAsset(const std::string& path) = 0;
    // The decrypted bytes of the raw file at `path`, resolved as
    // AssetManager::GetBytesBoundToManifest does (the stored file must be the
    // one the installed manifest names); throws what it throws.
    virtual engine::Bytes GetBytes(const std::string& path) = 0;
    // The raw 32-byte Ed25519 public key that hot modules are checked with;
    // empty when the build has none configured.
    virtual engine::Bytes hotCodeSigningPublicKey() = 0;
    // The package's own list of the game's modules, in load order (AppConfig's
    // "hotfixAssemblyFiles"); none: the shell's default list.
    virtual std::optional<std::vector<std::string>> hotfixAssemblyFiles() { return std::nullopt; }
};

} // namespace vela
