/*
 * Runs the hot-code part of the boot on whatever inputs m_Sources supplies. Module bytes go from
 * GetBytes through VerifyHotModule to the code loader, one module at a time, and a failure leaves
 * as an exception that stops the remaining modules. EnterGame looks its assembly up through the
 * code loader rather than in a list kept here, so the game's module must have been loaded before
 * it runs.
 */
#include "app/HotCode.h"

#include "app/MyAOTGenericReferences.h"
#include "app/MyAOTJsonTypeEnforcer.h"

#include "framework/assets/CodeSignature.h"
#include "framework/assets/HotModuleSignature.h"
#include "framework/core/Config.h"

#include "engine/core/Debug.h"
#include "engine/core/Errors.h"
#include "engine/platform/MetadataSupplement.h"

#include <unordered_set>

namespace vela {

void HotCodeLoader::TryPatchAotDlls() {
    // Comes before the useHotCodeRuntime test, so the JSON check also runs when no modules are to
    // be loaded.
    MyAOTJsonTypeEnforcer::Ensure();
    if (!m_Sources.useHotCodeRuntime()) return;
    for (std::string_view name : MyAOTGenericReferences::PatchedAOTAssemblyList) {
        const std::string path = std::string(Config::kAOTDllsDirName) + "/" + std::string(name);
        engine::Debug::Log("PatchAotDlls filePath: " + path);
        // The result is not looked at: a failed supplement shows only when
        // game code needs the generic code it would have brought.
        engine::MetadataSupplement::Load(m_Sources.LoadBuiltInTextAsset(path), engine::MetadataMode::SuperSet);
    }
}

// Takes the list by value because a frame task can outlive the caller's vector. A list from the
// sources replaces it whole: one that is present but empty loads nothing.
engine::FrameTask HotCodeLoader::TryLoadHotDlls(std::vector<std::string> hotfixAssemblyFiles) {
    if (!m_Sources.useHotCodeRuntime()) co_return;
    // A game that declares its own modules gets exactly those, in its order.
    if (std::optional<std::vector<std::string>> own = m_Sources.hotfixAssemblyFiles()) hotfixAssemblyFiles = std::move(*own);
    std::unordered_set<std::string> loadedNames;
    for (const std::string& file : hotfixAssemblyFiles) {
        const std::string path = std::string(Config::kHotDllDirName) + "/" + file;
        engine::Debug::Log("TryLoadHotDlls filePath: " + path);
        engine::Bytes bytes;
        // Only a CryptographicException becomes a refusal here; other errors from GetBytes pass
        // through unchanged, without the refusal log line.
        try {
            bytes = m_Sources.GetBytes(path);
        } catch (const engine::CryptographicException& e) {
            throw Refusal(path, e.what()); // not the module the installed manifest names
        }
        // Must stay ahead of LoadAssembly and use the same buffer: a second read in between could
        // load bytes that were never checked.
        VerifyHotModule(path, bytes);
        std::shared_ptr<const engine::Assembly> assembly = engine::CodeLoader::LoadAssembly(bytes, path);
        // One assembly name loads once: a later module cannot stand in for an earlier one.
        if (!loadedNames.insert(assembly->name()).second)
            throw Refusal(path, "an assembly named '" + assembly->name() + "' is already loaded");
    }
    co_await engine::NextFrame{};
}

engine::FrameTask HotCodeLoader::EnterGame() {
    std::shared_ptr<const engine::Assembly> game = GetAssembly("Game");
    const engine::AssemblyType* type = game->GetType("TheGame");
    if (!type) throw engine::KeyNotFoundException("the assembly 'Game' has no type 'TheGame'");
    engine::ModuleValue instance = type->CallStatic("GetInstance");
    // get_if gives null when the call returned something other than an object. The pointer refers
    // into `instance`, which must therefore outlive the Init call.
    const auto* object = std::get_if<engine::ModuleObject>(&instance);
    if (!object) throw engine::InvalidOperationException("TheGame.GetInstance returned no instance");
    object->Call("Init");
    co_await engine::NextFrame{};
}

// Turns a null lookup into an exception, so callers can use the result without a check.
std::shared_ptr<const engine::Assembly> HotCodeLoader::GetAssembly(const std::string& assemblyName) {
    std::shared_ptr<const engine::Assembly> assembly = engine::CodeLoader::FindAssembly(assemblyName);
    if (!assembly) throw engine::KeyNotFoundException("no loaded assembly is named '" + assemblyName + "'");
    return assembly;
}

// Logs when called but leaves the throw to the caller, so the log and the exception carry the same
// text.
engine::CryptographicException HotCodeLoader::Refusal(const std::string& modulePath, const std::string& why) {
    const std::string line = "TryLoadHotDlls refused " + modulePath + ": " + why;
    engine::Debug::LogError(line);
    return engine::CryptographicException(line);
}

void HotCodeLoader::VerifyHotModule(const std::string& modulePath, const engine::Bytes& moduleBytes) {
    const std::string signaturePath = HotModuleSignaturePath(modulePath);
    auto refuse = [&](const std::string& why) { return Refusal(modulePath, why); };
    engine::Bytes publicKey;
    try {
        publicKey = m_Sources.hotCodeSigningPublicKey();
    } catch (const engine::Exception& e) {
        throw refuse(std::string("the build's public key for hot code is not usable (") + e.what() + ")");
    }
    // An unset key refuses the module instead of skipping the check.
    if (publicKey.empty()) throw refuse("the build has no public key for hot code");
    engine::Bytes signature;
    // The signature is read through the same GetBytes as the module, so the same manifest rule
    // applies to it.
    try {
        signature = m_Sources.GetBytes(signaturePath);
    } catch (const engine::Exception& e) {
        throw refuse("its signature " + signaturePath + " cannot be read (" + e.what() + ")");
    }
    if (!CodeSignature::Verify(publicKey, moduleBytes, signature))
        throw refuse("its signature " + signaturePath + " does not match the module");
}

} // namespace vela
