#pragma once
// TheApp: the start of the whole app. Init brings up the basic services and
// starts the boot frame task, which opens the launch panel, runs the version
// and resource update, sets up the asset layer, loads the game's code and
// enters the game. appState goes InitApp -> CheckVerUpdate -> TryLoadHotDlls
// -> Gaming and never back. TheApp stays for the life of the process and
// serves the game (launch panel, device id, resource version, clean-up).
#include "app/AppBehaviour.h"
#include "app/TheAppApi.h"
#include "app/UIPanelAppUpdateTip.h"
#include "app/UIPanelLaunch.h"
#include "app/UIPanelUpdateErrorAlert.h"

#include "engine/core/FrameTask.h"
#include "framework/core/Singleton.h"
#include "framework/core/VelaDebug.h"
#include "framework/verupdate/CurVerInfo.h"
#include "framework/verupdate/IResUpdateErrorAlerter.h"
#include "framework/verupdate/IVerUpdateTiper.h"
#include "framework/verupdate/VersionedResSummary.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vela {

class HotCodeLoader;
class ShellHotCodeSources;
class VerUpdateCurInfoFetcher;

class TheApp : public Singleton<TheApp>, public IVerUpdateTiper, public IResUpdateErrorAlerter, public ITheApp {
public:
    // The game's code assemblies, in load order.
    const std::vector<std::string> kHotfixAssemblyFiles;

    void Init();

    void GCAndUnloadUnusedAssets() override;
    std::string GetDeviceId() override;
    std::string GetResVersion() override;
    std::shared_ptr<const engine::Assembly> GetAssembly(const std::string& assemblyName) override;

    void TryOpenUIPanelLaunch();
    void TryCloseUIPanelLaunch() override;
    void CloseUIPanelAppUpdateTip();
    void OpenUIPanelUpdateErrorAlert(const std::string& content, const std::optional<std::string>& confirmTxt,
                                     engine::Action<> onConfirm);
    void CloseUIPanelUpdateErrorAlert();

    void TipAppUpdate(const std::optional<std::string>& content, const AppUpdateRewardDict& rewardDict, bool allowIgnore,
                      engine::Action<bool> onSelect) override;
    void TipResUpdate(const std::optional<std::string>& conent, bool allowIgnore, engine::Action<bool> onSelect) override;
    void AlertResUpdateDownloadError(DownloadFileErrorType errorType, int64_t errorCode,
                                     engine::Action<> onUserRetry) override;
    void AlertResUpdateCopyError(CopyFileErrorType errorType, int64_t errorCode, engine::Action<> onUserRetry) override;

    AppState appState() const { return m_AppState; }
    const std::shared_ptr<AppBehaviour>& behaviour() const { return m_Behaviour; }
    const std::shared_ptr<UIPanelLaunch>& panelLaunch() const { return m_PanelLaunch; }
    const std::shared_ptr<UIPanelAppUpdateTip>& panelAppUpdateTip() const { return m_PanelAppUpdateTip; }
    const std::shared_ptr<UIPanelUpdateErrorAlert>& panelUpdateErrorAlert() const { return m_PanelUpdateErrorAlert; }
    const CurVerInfo& curVerInfo() const { return m_CurVerInfo; }

    // The error that ended Init or the boot frame task, with the step it ended
    // in ("InitBasic", "CheckVerUpdate", ...); none while the boot goes well.
    // The error also goes to the platform log; this lets a host (the
    // player) end at once instead of running a boot that is over.
    struct BootFailure {
        std::string stage;
        std::string reason;
    };
    const std::optional<BootFailure>& bootFailure() const { return m_BootFailure; }
    const std::shared_ptr<VersionedResSummary>& versionedResSummary() const { return m_VersionedResSummary; }

private:
    friend class Singleton<TheApp>;
    TheApp();

    void SetAppState(AppState state) { m_AppState = state; }
    void StartApp();
    // DoStartApp, with the error that ends it recorded as the boot failure.
    engine::FrameTask RunBoot();
    engine::FrameTask DoStartApp();
    friend class Main;
    void RecordBootFailure(const std::exception& e);
    void LogAppEnv();
    void TryPatchAotDlls();
    void InitBasic();
    void InitSDKs();
    engine::FrameTask RegisterEvents();
    engine::FrameTask CheckVerUpdate();
    engine::FrameTask TryLoadHotDlls();
    engine::FrameTask EnterGame();
    void OpenUIPanelAppUpdateTip(const std::optional<std::string>& content, const AppUpdateRewardDict& rewardDict,
                                 bool allowIgnore, engine::Action<bool> onSelect);
    // An error alert whose retry button closes that alert (not whichever
    // opened last), then calls onUserRetry.
    void OpenRetryAlert(const std::string& content, engine::Action<> onUserRetry);
    // Loads the template at `path`, instantiates it under the canvas of "UICanvas" and returns the new object.
    static std::shared_ptr<engine::GameObject> OpenPanel(const std::string& path);

    std::shared_ptr<AppBehaviour> m_Behaviour;
    std::unique_ptr<VelaDebug> m_Debug;
    AppState m_AppState = AppState::InitApp;
    std::shared_ptr<UIPanelLaunch> m_PanelLaunch;
    std::shared_ptr<UIPanelAppUpdateTip> m_PanelAppUpdateTip;
    std::shared_ptr<UIPanelUpdateErrorAlert> m_PanelUpdateErrorAlert;
    CurVerInfo m_CurVerInfo;
    std::shared_ptr<VersionedResSummary> m_VersionedResSummary;
    std::unique_ptr<ShellHotCodeSources> m_HotCodeSources;
    std::unique_ptr<HotCodeLoader> m_HotCodeLoader;
    const char* m_BootStage = "Init";
    std::optional<BootFailure> m_BootFailure;
};

// The entry component of the first scene: starts TheApp once.
class Main : public engine::Behaviour {
protected:
    void Start() override;
};

// Registers the shell's components (Main and the three panels) with the template registry.
void RegisterShellComponentTypes();

} // namespace vela
