/*
 * Answers the hot-code loader's questions from the shell's own configuration, resources and asset
 * layer. AppConfig is asked again on each call, while the key text is copied once at construction
 * and decoded only on request.
 */
#include "app/ShellHotCodeSources.h"

#include "framework/assets/AssetManager.h"
#include "framework/assets/CodeSignature.h"
#include "framework/core/AppConfig.h"

#include "engine/assets/Resources.h"
#include "engine/assets/TextAsset.h"
#include "engine/core/Errors.h"

#include <cerrno>

namespace vela {

ShellHotCodeSources::ShellHotCodeSources() : ShellHotCodeSources(BuildSettings::Instance()) {}

// Keeps a copy of the hexadecimal text, so `settings` need not outlive this object.
ShellHotCodeSources::ShellHotCodeSources(const BuildSettings& settings)
    : m_PublicKeyHex(settings.hotCodeSigningPublicKey()) {}

bool ShellHotCodeSources::useHotCodeRuntime() { return AppConfig::Instance()->useHotCodeRuntime; }

engine::Bytes ShellHotCodeSources::LoadBuiltInTextAsset(const std::string& path) {
    std::shared_ptr<engine::TextAsset> asset = engine::Resources::Load<engine::TextAsset>(path);
    // Turns a null asset into the exception that the interface promises for a missing resource.
    if (!asset) throw engine::FileNotFoundException("the built-in resource \"" + path + "\" is missing", ENOENT);
    return asset->bytes();
}

// A module (and its signature) must be the very file the installed manifest names.
engine::Bytes ShellHotCodeSources::GetBytes(const std::string& path) { return AssetManager::GetBytesBoundToManifest(path); }

std::optional<std::vector<std::string>> ShellHotCodeSources::hotfixAssemblyFiles() {
    return AppConfig::Instance()->hotfixAssemblyFiles;
}

// An empty setting gives empty bytes, which the loader reports as a missing key. Otherwise two
// hexadecimal digits make one byte, so a 32-byte key takes 64 digits.
engine::Bytes ShellHotCodeSources::hotCodeSigningPublicKey() {
    if (m_PublicKeyHex.empty()) return {};
    return CodeSignature::FromHex(m_PublicKeyHex);
}

} // namespace vela
