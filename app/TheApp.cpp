/*
 * Boots the app and then serves the running game. Main::Start calls Init, which does the
 * synchronous set-up and hands RunBoot to the behaviour as a frame task; DoStartApp then awaits
 * the later steps one after another. m_BootStage is set before each step, so an error caught in
 * Main::Start or RunBoot is recorded with the step it ended. TheApp also passes itself to the
 * version update, which calls back into the Tip and Alert methods; these open panels under the
 * scene's canvas and pass the player's choice on.
 */
#include "app/TheApp.h"

#include "app/AppLangTxt.h"
#include "app/HotCode.h"
#include "app/SDKsInitializer.h"
#include "app/ShellHotCodeSources.h"
#include "app/VerUpdateStateListener.h"
#include "app/VerUpdateTargetInfoFetcher.h"

#include "engine/assets/ComponentRegistry.h"
#include "engine/assets/ObjectTemplates.h"
#include "engine/assets/Resources.h"
#include "engine/assets/TextAsset.h"
#include "engine/core/Application.h"
#include "engine/core/Debug.h"
#include "engine/core/Errors.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasScaler.h"
#include "framework/assets/AssetManager.h"
#include "framework/assets/AssetUtility.h"
#include "framework/assets/Assets.h"
#include "framework/core/AppConfig.h"
#include "framework/core/Config.h"
#include "framework/lang/LangManager.h"
#include "framework/ui/ResolutionAdapter.h"
#include "framework/verupdate/VerUpdate.h"
#include "framework/verupdate/VerUpdateCurInfoFetcher.h"

#include <clocale>
#include <nlohmann/json.hpp>

namespace vela {

namespace {

const char* TrueFalse(bool v) { return v ? "True" : "False"; }

// Every two-character sequence backslash-n becomes a line break.
std::string WithLineBreaks(std::string value) {
    std::string out;
    out.reserve(value.size());
    for (size_t i = 0; i < value.size(); ++i) {
        // The bound check keeps a backslash at the very end as it is. The four characters a,
        // backslash, n, b come out as three: a, a line break, b.
        if (value[i] == '\\' && i + 1 < value.size() && value[i + 1] == 'n') {
            out += '\n';
            ++i;
        } else {
            out += value[i];
        }
    }
    return out;
}

// Reads a built-in binary table through the generated Table type and keys its rows by langKey
// instead of the table's own key. Rows sharing a langKey overwrite each other, so the last one
// visited stays. A missing asset throws, which ends the boot when called from InitBasic.
template <class Table>
std::shared_ptr<LangManager::LangDict> LoadLangTable(const std::string& path) {
    auto asset = engine::Resources::Load<engine::TextAsset>(path);
    if (!asset) throw engine::FileNotFoundException("no built-in text table \"" + path + "\"", 2);
    Table table;
    table.ReadFromBytes(asset->bytes());
    auto dict = std::make_shared<LangManager::LangDict>();
    for (const auto& [key, item] : *table.GetDict()) (*dict)[item->langKey] = WithLineBreaks(item->langValue);
    return dict;
}

// ordered_json keeps the insertion order, so the log shows the fields in the order written here
// rather than sorted by name.
nlohmann::ordered_json SummaryJson(const VersionedResSummary& s) {
    return {{"branch", s.branch()},       {"vcsHash", s.vcsHash()},       {"platform", s.platform()},
            {"buildTime", s.buildTime()}, {"channel", s.channel()},       {"appVersion", s.appVersion()},
            {"resVersion", s.resVersion()}, {"makeTime", s.makeTime()}};
}

} // namespace

// Registering here makes ITheApp::Instance usable as soon as the singleton exists, even before
// Init has run.
TheApp::TheApp()
    : kHotfixAssemblyFiles{"Excel.dll.bytes", "Protocol.dll.bytes", "LvCfg.dll.bytes", "Game.dll.bytes", "Battle.dll.bytes"} {
    ITheApp::SetInstance(this);
}

// The order matters: StartApp needs m_Behaviour, the hot-code loader made in TryPatchAotDlls is
// used again by the boot task, and InitBasic loads the texts that the update alerts look up. An
// exception from any step skips the rest and reaches Main::Start.
void TheApp::Init() {
    m_Behaviour = UpdateBehaviour::Create<AppBehaviour>("AppBehaviour", true);
    m_Debug = std::make_unique<VelaDebug>("【App】", engine::Color(0.2f, 0.7f, 0.5f, 1));
    SetAppState(AppState::InitApp);
    engine::Debug::Log(std::string("kkkkkkkkkkkkkk 333: ") + TrueFalse(engine::Application::isSplashFinished()));
    m_BootStage = "LogAppEnv";
    LogAppEnv();
    m_BootStage = "TryPatchAotDlls";
    TryPatchAotDlls();
    m_BootStage = "InitBasic";
    InitBasic();
    m_BootStage = "InitSDKs";
    InitSDKs();
    m_BootStage = "StartApp";
    StartApp();
}

// Keeps the first failure and ignores later ones, so the recorded stage is where the trouble
// began. The message is copied into a string because the exception does not outlive its handler.
void TheApp::RecordBootFailure(const std::exception& e) {
    if (!m_BootFailure) m_BootFailure = BootFailure{m_BootStage, e.what()};
}

// The build target, DEBUG and AOT lines are fixed texts; the other values are asked from the
// engine and the app config at run time.
void TheApp::LogAppEnv() {
    using engine::Application;
    using engine::Debug;
    Debug::Log("----- LogAppEnv start -----");
    Debug::Log(std::string("当前渲染API：") + Application::graphicsDeviceName());
    Debug::Log(std::string("沙箱目录：") + Application::persistentDataPath());
    Debug::Log(std::string("缓存目录：") + Application::temporaryCachePath());
    Debug::Log("构建目标平台：Android");
    Debug::Log(std::string("当前运行平台：") + engine::RuntimePlatformName(Application::platform()));
    Debug::Log("DEBUG： false");
    Debug::Log("托管代码提前编译为本机代码(AOT)：True");
    Debug::Log(std::string("当前加载AB平台(Runtime)：") + AssetUtility::GetPlatformName(Application::platform()));
    Debug::Log("appConfigStr: " + AppConfig::Instance()->ToJson().dump(4));
    Debug::Log("----- LogAppEnv end -----");
}

// The loader is built on a reference to the sources, so the sources must exist first and live as
// long as it does; the members are declared in that order, which destroys the loader first.
// TryLoadHotDlls and EnterGame use the loader without a null check and rely on this step having
// run.
void TheApp::TryPatchAotDlls() {
    if (!m_HotCodeSources) m_HotCodeSources = std::make_unique<ShellHotCodeSources>();
    if (!m_HotCodeLoader) m_HotCodeLoader = std::make_unique<HotCodeLoader>(*m_HotCodeSources);
    m_HotCodeLoader->TryPatchAotDlls();
}

void TheApp::InitBasic() {
    engine::Application::SetMultiTouchEnabled(false);
    std::setlocale(LC_ALL, "C"); // number and date texts never follow the device's locale
    // Both tables are loaded before LangManager is initialised, so a missing one throws without
    // leaving it half set up.
    auto texts = LoadLangTable<AppLangTxt>("Txts/AppTxt_EN");
    auto resPaths = LoadLangTable<AppLangResPath>("Txts/AppResPath_EN");
    LangManager::GetInstance().Init(LangName::EN, texts, resPaths);
    engine::Application::SetTargetFrameRate(60);
    // The canvas must already be in the loaded scene. Each missing piece gets its own error, which
    // names the cause in the boot failure.
    auto canvasObject = engine::GameObject::Find(Config::kUICanvasPath);
    if (!canvasObject) throw engine::InvalidOperationException("no scene object \"UICanvas\"");
    auto scaler = canvasObject->GetComponent<engine::CanvasScaler>();
    if (!scaler) throw engine::InvalidOperationException("\"UICanvas\" has no canvas scaler");
    ResolutionAdapter::Init(scaler->referenceResolution());
}

void TheApp::InitSDKs() { SDKsInitializer::GetInstance().Init(); }

// Init returns once the task is started, so Main::Start cannot catch what the task throws in later
// frames; RunBoot records those errors itself.
void TheApp::StartApp() { m_Behaviour->StartFrameTask(RunBoot()); }

engine::FrameTask TheApp::RunBoot() {
    try {
        // An error from any awaited step of DoStartApp surfaces here, while m_BootStage still
        // names that step.
        co_await DoStartApp();
    } catch (const std::exception& e) {
        RecordBootFailure(e);
        throw; // the frame task ends with it and the engine logs it
    }
}

// The launch panel opens first because CheckVerUpdate hands m_PanelLaunch to the version update.
// Code loading waits until that update has finished and the resource map is in place. A step that
// throws keeps the later ones from starting.
engine::FrameTask TheApp::DoStartApp() {
    m_BootStage = "TryOpenUIPanelLaunch";
    TryOpenUIPanelLaunch();
    m_BootStage = "RegisterEvents";
    co_await RegisterEvents();
    m_BootStage = "CheckVerUpdate";
    co_await CheckVerUpdate();
    m_BootStage = "TryLoadHotDlls";
    co_await TryLoadHotDlls();
    m_BootStage = "EnterGame";
    co_await EnterGame();
}

engine::FrameTask TheApp::RegisterEvents() {
    // The pause handler is bound to the SDK singleton, which InitSDKs has already initialised by
    // this point.
    m_Behaviour->onAppPause.Add(engine::Action<bool>::Bind<&SDKsInitializer::OnAppPause>(&SDKsInitializer::GetInstance()));
    co_await engine::NextFrame{};
}

// Runs the whole version update, then publishes its result to the asset layer. An error here ends
// the boot before any game code is loaded.
engine::FrameTask TheApp::CheckVerUpdate() {
    SetAppState(AppState::CheckVerUpdate);
    auto curInfoFetcher = std::make_shared<VerUpdateCurInfoFetcher>();
    auto targetInfoFetcher = std::make_shared<VerUpdateTargetInfoFetcher>();
    auto listener = std::make_shared<VerUpdateStateListener>();
    auto& verUpdate = VerUpdate::GetInstance();
    // TheApp is passed twice because it fills two roles: it asks the player about updates and it
    // shows the update errors.
    verUpdate.Init(curInfoFetcher, targetInfoFetcher, this, this, m_PanelLaunch, listener);
    co_await verUpdate.DoStart();

    // Read after DoStart has ended, so the values describe the state the update left behind.
    // GetResVersion answers from m_CurVerInfo and has nothing useful to return before this line.
    m_CurVerInfo = curInfoFetcher->Fetch();
    m_VersionedResSummary = curInfoFetcher->GetCurVersionedResSummary();
    auto resList = curInfoFetcher->GetCurVersionedResList();
    engine::Debug::Log("versionedResSummaryStr: " +
                       (m_VersionedResSummary ? SummaryJson(*m_VersionedResSummary).dump(4) : std::string("null")));
    // Logs just whether a list exists, as a fixed type name or null, and not its entries.
    engine::Debug::Log("versionedResList: " + std::string(resList ? "System.Collections.Generic.List`1[VersionedRes]" : "null"));

    auto mode = AppConfig::Instance()->resUseMode;
    // A value outside the three known modes stops the boot here, before the resource map or the
    // asset bundles are touched.
    if (mode != ResUseMode::EditorAsset && mode != ResUseMode::OnlyBuiltIn && mode != ResUseMode::AllowHotUpdate)
        throw engine::NotSupportedException("resUseMode " + std::to_string(static_cast<int>(mode)) + " is not supported");
    // Without a list the asset manager's map is left as it was. Entries with the same file path
    // overwrite each other, so the last in the list decides the location.
    if (resList) {
        AssetManager::VersionedResMap map;
        for (const auto& res : *resList) map[res->filePath()] = VersionedResLocation{res->isBuiltIn(), res->versionedFileName()};
        AssetManager::SetVersionedResMap(std::move(map));
    }
    // Comes after the map is set, so the preparation can already see it. EditorAsset mode skips
    // this step.
    if (mode != ResUseMode::EditorAsset) Assets::PrepareABAssets();
}

// The file names go in as listed in kHotfixAssemblyFiles, whose order is the load order; moving an
// entry there changes what is loaded before it.
engine::FrameTask TheApp::TryLoadHotDlls() {
    SetAppState(AppState::TryLoadHotDlls);
    co_await m_HotCodeLoader->TryLoadHotDlls(kHotfixAssemblyFiles);
}

// The state turns to Gaming before the entry is awaited, so Gaming does not mean that the game has
// finished entering.
engine::FrameTask TheApp::EnterGame() {
    SetAppState(AppState::Gaming);
    co_await m_HotCodeLoader->EnterGame();
}

std::shared_ptr<const engine::Assembly> TheApp::GetAssembly(const std::string& assemblyName) {
    return HotCodeLoader::GetAssembly(assemblyName);
}

// The collection runs first so that assets held just by collected objects count as unused in the
// second call.
void TheApp::GCAndUnloadUnusedAssets() {
    engine::Application::GCCollect();
    engine::Application::UnloadUnusedAssets();
}

std::string TheApp::GetDeviceId() { return engine::Application::deviceUniqueIdentifier(); }

std::string TheApp::GetResVersion() { return m_CurVerInfo.curNonNullResVersion(); }

// The template, the scene object and its canvas are all checked before anything is instantiated,
// so a failed check leaves no stray object in the scene.
std::shared_ptr<engine::GameObject> TheApp::OpenPanel(const std::string& path) {
    auto tmpl = engine::Resources::Load<engine::ObjectTemplate>(path);
    if (!tmpl) throw engine::FileNotFoundException("no built-in template \"" + path + "\"", 2);
    auto canvasObject = engine::GameObject::Find(Config::kUICanvasPath);
    if (!canvasObject) throw engine::InvalidOperationException("no scene object \"UICanvas\"");
    auto canvas = canvasObject->GetComponent<engine::Canvas>();
    if (!canvas) throw engine::InvalidOperationException("\"UICanvas\" has no canvas");
    auto panel = engine::Instantiate(tmpl);
    panel->transform()->SetParent(canvas->transform(), false);
    // Resetting the local position, rotation and scale after parenting makes the panel sit the
    // same way under the canvas whatever the template stored.
    panel->transform()->SetLocalPosition({0, 0, 0});
    panel->transform()->SetLocalRotation(engine::Quaternion::identity());
    panel->transform()->SetLocalScale({1, 1, 1});
    return panel;
}

// Turns a template without the expected component into an error that names its path, so callers
// can use the result without a null check.
template <class T>
static std::shared_ptr<T> RequireComponent(const std::shared_ptr<engine::GameObject>& go, const char* path) {
    auto c = go->GetComponent<T>();
    if (!c) throw engine::InvalidOperationException(std::string("the template \"") + path + "\" has no panel component");
    return c;
}

// Does nothing while a launch panel is held, so repeated calls keep the same panel and its
// progress.
void TheApp::TryOpenUIPanelLaunch() {
    if (m_PanelLaunch) return;
    auto go = OpenPanel("Prefabs/UIPanelLaunch");
    m_PanelLaunch = RequireComponent<UIPanelLaunch>(go, "Prefabs/UIPanelLaunch");
    m_PanelLaunch->Init();
}

// Destroys the panel's whole object and drops the pointer, so a second call does nothing and
// TryOpenUIPanelLaunch could open a fresh one.
void TheApp::TryCloseUIPanelLaunch() {
    if (!m_PanelLaunch) return;
    engine::Object::Destroy(m_PanelLaunch->gameObject());
    m_PanelLaunch.reset();
}

// The download button reports true and leaves the tip open, so it can be pressed again; the close
// button removes the tip and reports false. The handlers hold copies of onSelect because they run
// long after this call has returned.
void TheApp::OpenUIPanelAppUpdateTip(const std::optional<std::string>& content, const AppUpdateRewardDict& rewardDict,
                                     bool allowIgnore, engine::Action<bool> onSelect) {
    auto go = OpenPanel("Prefabs/UIPanelAppUpdateTip");
    m_PanelAppUpdateTip = RequireComponent<UIPanelAppUpdateTip>(go, "Prefabs/UIPanelAppUpdateTip");
    m_PanelAppUpdateTip->Init(
        content, rewardDict, allowIgnore, engine::Action<>([onSelect] { onSelect(true); }),
        engine::Action<>([this, onSelect] {
            // Closing comes before the callback, so a tip opened from within onSelect is not the
            // one that gets destroyed.
            CloseUIPanelAppUpdateTip();
            onSelect(false);
        }));
}

// Unlike TryCloseUIPanelLaunch, this treats a tip that is not open as a caller's error and throws.
void TheApp::CloseUIPanelAppUpdateTip() {
    if (!m_PanelAppUpdateTip) throw engine::InvalidOperationException("the app-update tip is not open");
    engine::Object::Destroy(m_PanelAppUpdateTip->gameObject());
    m_PanelAppUpdateTip.reset();
}

// m_PanelUpdateErrorAlert tracks just the latest alert. Opening another one does not close the
// earlier, which stays until its own handler destroys it.
void TheApp::OpenUIPanelUpdateErrorAlert(const std::string& content, const std::optional<std::string>& confirmTxt,
                                         engine::Action<> onConfirm) {
    auto go = OpenPanel("Prefabs/UIPanelUpdateErrorAlert");
    m_PanelUpdateErrorAlert = RequireComponent<UIPanelUpdateErrorAlert>(go, "Prefabs/UIPanelUpdateErrorAlert");
    m_PanelUpdateErrorAlert->Init(content, confirmTxt, onConfirm);
}

void TheApp::CloseUIPanelUpdateErrorAlert() {
    if (!m_PanelUpdateErrorAlert) throw engine::InvalidOperationException("the update-error alert is not open");
    engine::Object::Destroy(m_PanelUpdateErrorAlert->gameObject());
    m_PanelUpdateErrorAlert.reset();
}

// The retry handler has to be built before the alert exists, so it captures a shared box that is
// filled after opening. The box holds a weak pointer, because a strong one would form a cycle in
// which the alert's button keeps the alert itself alive.
void TheApp::OpenRetryAlert(const std::string& content, engine::Action<> onUserRetry) {
    // Filled once the alert exists; a later alert does not change it.
    auto own = std::make_shared<std::weak_ptr<UIPanelUpdateErrorAlert>>();
    OpenUIPanelUpdateErrorAlert(content, LangManager::GetString("AlertBtnTxt_Retry"), engine::Action<>([this, own, onUserRetry] {
                                    // A press on an alert already closed in this frame retries nothing.
                                    auto alert = own->lock();
                                    if (!alert || !alert->IsAlive()) return;
                                    engine::Object::Destroy(alert->gameObject());
                                    // If alert A is pressed while the newer alert B is tracked, A
                                    // is destroyed and the member keeps pointing at B.
                                    if (m_PanelUpdateErrorAlert == alert) m_PanelUpdateErrorAlert.reset();
                                    // Runs last, so an alert opened by the retry itself is not
                                    // cleared by the lines above. An empty action is allowed and
                                    // just closes the alert.
                                    if (onUserRetry) onUserRetry();
                                }));
    *own = m_PanelUpdateErrorAlert;
}

void TheApp::TipAppUpdate(const std::optional<std::string>& content, const AppUpdateRewardDict& rewardDict,
                          bool allowIgnore, engine::Action<bool> onSelect) {
    OpenUIPanelAppUpdateTip(content, rewardDict, allowIgnore, onSelect);
}

// Agrees at once, inside the call, so the caller must be ready for onSelect to run before this
// returns.
void TheApp::TipResUpdate(const std::optional<std::string>&, bool, engine::Action<bool> onSelect) {
    // A resource update is never put to the player.
    onSelect(true);
}

// Picks the text for the error and offers a retry. The HTTP and IO texts take errorCode as an
// argument, so an HttpError with 404 passes 404 to its text; the other kinds ignore the code. An
// unlisted kind throws before any alert opens.
void TheApp::AlertResUpdateDownloadError(DownloadFileErrorType errorType, int64_t errorCode,
                                         engine::Action<> onUserRetry) {
    std::string content;
    switch (errorType) {
    case DownloadFileErrorType::NoNetwork: content = LangManager::GetString("AlertContent_NoNetwork"); break;
    case DownloadFileErrorType::MultiTimeout: content = LangManager::GetString("AlertContent_MultiTimeout"); break;
    case DownloadFileErrorType::HttpError: content = LangManager::GetString("AlertContent_HttpError", errorCode); break;
    case DownloadFileErrorType::MultiCrc32Error: content = LangManager::GetString("AlertContent_MultiCrc32Error"); break;
    case DownloadFileErrorType::IOError: content = LangManager::GetString("AlertContent_IOError", errorCode); break;
    default:
        throw engine::NotSupportedException("no alert for the download error " + std::to_string(static_cast<int>(errorType)));
    }
    OpenRetryAlert(content, onUserRetry);
}

// Works like the download variant and shares its IO error text; a decompress error ignores
// errorCode.
void TheApp::AlertResUpdateCopyError(CopyFileErrorType errorType, int64_t errorCode, engine::Action<> onUserRetry) {
    std::string content;
    switch (errorType) {
    case CopyFileErrorType::DecompressError: content = LangManager::GetString("AlertContent_DecompressErrorr"); break;
    case CopyFileErrorType::IOError: content = LangManager::GetString("AlertContent_IOError", errorCode); break;
    default:
        throw engine::NotSupportedException("no alert for the copy error " + std::to_string(static_cast<int>(errorType)));
    }
    OpenRetryAlert(content, onUserRetry);
}

// Catches what the synchronous part of the boot throws, records it with the current stage and
// passes it on unchanged to the engine.
void Main::Start() {
    auto& app = TheApp::GetInstance();
    try {
        app.Init();
    } catch (const std::exception& e) {
        app.RecordBootFailure(e);
        throw;
    }
}

// Runs during static initialisation, before Main::Start, so it must not depend on anything that
// Init sets up. The names given here are how templates refer to the components.
void RegisterShellComponentTypes() {
    engine::ComponentRegistry::Register<Main>("Main");
    UIPanelLaunch::RegisterComponentType();
    UIPanelAppUpdateTip::RegisterComponentType();
    UIPanelUpdateErrorAlert::RegisterComponentType();
}

namespace {
// The shell's components are known to templates as soon as the library loads.
const bool kRegistered = (RegisterShellComponentTypes(), true);
} // namespace

} // namespace vela
