#pragma once
// The hot-code steps of the boot: supplement the metadata of the app's own
// libraries at start-up (TryPatchAotDlls), load the game's modules from the
// resources in their order after the version check (TryLoadHotDlls: the
// shell's five, or the list the package's AppConfig declares),
// and start the game's entry type "TheGame" (EnterGame). TheApp owns one
// loader for the life of the process and runs these as its own steps; it sets
// its appState before running TryLoadHotDlls and EnterGame.
//
// Every module comes with a detached Ed25519 signature, one more raw file
// beside it (HotModuleSignature.h); it is checked with the build's public key
// before the module is loaded. A downloaded module must also be the very file
// the installed manifest names (its MD5), so that a signed module of another
// version cannot stand in for it, and each assembly name loads once. A module
// that is missing, unsigned, wrongly signed, not the manifest's or not
// loadable throws, which ends the boot at that stage.
//
//   vela::HotCodeLoader loader(sources);
//   loader.TryPatchAotDlls();                                  // in Init
//   co_await loader.TryLoadHotDlls(kHotfixAssemblyFiles);      // boot stage 4
//   co_await loader.EnterGame();                               // boot stage 5
#include "app/IHotCodeSources.h"

#include "engine/core/Errors.h"
#include "engine/core/FrameTask.h"
#include "engine/platform/CodeLoader.h"

#include <memory>
#include <string>
#include <vector>

namespace vela {

class HotCodeLoader {
public:
    // `sources` must outlive the loader and the frame tasks it makes.
    explicit HotCodeLoader(IHotCodeSources& sources) : m_Sources(sources) {}

    // Ensures the JSON list types, then (with useHotCodeRuntime) hands each
    // image of MyAOTGenericReferences::PatchedAOTAssemblyList, in order, to
    // the metadata supplement in superset mode. A missing image throws.
    void TryPatchAotDlls();

    // Loads "HotDlls/<file>" for each file, in order, within one frame, then
    // waits one frame; the sources' own list (AppConfig's hotfixAssemblyFiles),
    // when there is one, stands in for `hotfixAssemblyFiles`. Ends at once,
    // reading nothing, without useHotCodeRuntime.
    engine::FrameTask TryLoadHotDlls(std::vector<std::string> hotfixAssemblyFiles);

    // Finds "TheGame" in the assembly "Game", calls its static "GetInstance"
    // and "Init" on the instance, then waits one frame.
    engine::FrameTask EnterGame();

    // The first loaded assembly whose simple name equals `assemblyName`
    // exactly; throws engine::KeyNotFoundException when there is none.
    static std::shared_ptr<const engine::Assembly> GetAssembly(const std::string& assemblyName);

private:
    // Throws engine::CryptographicException, after an error line naming the
    // module, unless `moduleBytes` carry a good signature.
    void VerifyHotModule(const std::string& modulePath, const engine::Bytes& moduleBytes);
    // Logs "TryLoadHotDlls refused <module>: <why>" as an error and returns the exception to throw.
    static engine::CryptographicException Refusal(const std::string& modulePath, const std::string& why);

    IHotCodeSources& m_Sources;
};

} // namespace vela
