#pragma once
// The shell's public operations as the game's code sees them. TheApp
// implements this interface and registers itself when it is created; game
// modules (which link the shared app library) reach the running shell through
// ITheApp::Instance() without depending on the rest of the shell.
//
//   vela::ITheApp& app = vela::ITheApp::Instance();
//   engine::Debug::Log("res " + app.GetResVersion());
//   app.TryCloseUIPanelLaunch();
#include "engine/platform/CodeLoader.h"

#include <memory>
#include <string>

namespace vela {

class ITheApp {
public:
    virtual ~ITheApp() = default;

    // The device's unique identifier as the platform reports it.
    virtual std::string GetDeviceId() = 0;
    // The current resource version; meaningful once the version check has run.
    virtual std::string GetResVersion() = 0;
    // The first loaded assembly whose simple name equals `assemblyName` exactly;
    // throws engine::KeyNotFoundException when there is none.
    virtual std::shared_ptr<const engine::Assembly> GetAssembly(const std::string& assemblyName) = 0;
    // Closes the launch panel if it is open; the game calls it when its first
    // screen is ready (the shell never closes it itself).
    virtual void TryCloseUIPanelLaunch() = 0;
    // A full collection, then the engine's release of assets nothing references.
    virtual void GCAndUnloadUnusedAssets() = 0;

    // The registered shell; throws engine::InvalidOperationException when
    // none is registered.
    static ITheApp& Instance();
    static bool HasInstance();
    // TheApp registers itself once; null unregisters (tests).
    static void SetInstance(ITheApp* app);

private:
    static ITheApp* sm_Instance;
};

} // namespace vela
