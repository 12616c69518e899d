#pragma once
// The hot-code steps' inputs as the shell has them: AppConfig's
// useHotCodeRuntime, the app package's built-in resources, raw files through
// AssetManager (the versioned-resource map, decrypted), and the public key of
// the build settings ("hotCodeSigningPublicKey", hexadecimal).
#include "app/IHotCodeSources.h"

#include "framework/core/BuildSettings.h"

#include <string>

namespace vela {

class ShellHotCodeSources final : public IHotCodeSources {
public:
    // The settings this build was made with.
    ShellHotCodeSources();
    explicit ShellHotCodeSources(const BuildSettings& settings);

    bool useHotCodeRuntime() override;
    engine::Bytes LoadBuiltInTextAsset(const std::string& path) override;
    engine::Bytes GetBytes(const std::string& path) override;
    // Throws engine::FormatException when the setting is not hexadecimal.
    engine::Bytes hotCodeSigningPublicKey() override;
    std::optional<std::vector<std::string>> hotfixAssemblyFiles() override;

private:
    std::string m_PublicKeyHex;
};

} // namespace vela
