// The sample game's entry (assembly "Game"): the type "TheGame", a singleton
// whose static "GetInstance" comes from its base "GameSingleton" and whose
// "Init" the shell calls once after loading the game's modules.
//
// Init reads the shell's resource version and device id, the game's settings
// (a raw text, parsed by "Excel"), its levels ("LvCfg") and protocol
// ("Protocol"), logs the game's own build version and puts up its first
// screen, the UI framework's panel UIPanelMain from a bundle (ui/). When the
// screen starts, the game closes the shell's launch panel, plays a first
// battle ("Battle", loaded after this module), talks to its lobby server when
// its settings name one ("gameServer", host:port) and, when its settings say
// so, asks the player to quit.
//
// The build version is the compile definition VELA_GAME_VERSION: the module is
// built once per version, so an updated module shows in the log.
#include "game/common/GameModule.h"
#include "game/Game/ui/GameAudio.h"
#include "game/Game/LobbyVisit.h"
#include "game/Game/ui/GameUI.h"
#include "game/Game/ui/UIPanelMain.h"

#include "app/TheAppApi.h"

#include "framework/assets/Assets.h"

#include "engine/core/Application.h"
#include "engine/core/Debug.h"
#include "engine/core/Format.h"

#include <memory>
#include <optional>
#include <string>

#ifndef VELA_GAME_VERSION
#error "VELA_GAME_VERSION names the game's build version"
#endif

namespace {

constexpr const char* kGameVersion = VELA_GAME_VERSION;
constexpr const char* kSettingsPath = "Txts/GameSettings.txt";

class TheGame {
public:
    void Init();
    void OnFirstScreenReady(const std::string& title);
    int64_t initCount() const { return m_InitCount; }

private:
    int64_t m_InitCount = 0;
    bool m_QuitWhenFirstScreenReady = false;
    std::string m_GameServer;   // host:port of the lobby, or empty
    std::string m_LoginMessage; // what the game sends the lobby first
    bool m_FirstScreenReady = false;
};

TheGame& Instance() {
    static TheGame game;
    return game;
}

void TheGame::Init() {
    ++m_InitCount;
    vela::ITheApp& app = vela::ITheApp::Instance();
    const std::string resVersion = app.GetResVersion();
    const std::string deviceId = app.GetDeviceId();

    // The game's other modules, found by name: all are loaded before Init.
    const engine::AssemblyType* excel = app.GetAssembly("Excel")->GetType("ExcelTable");
    const engine::AssemblyType* protocol = app.GetAssembly("Protocol")->GetType("Protocol");
    const engine::AssemblyType* lvCfg = app.GetAssembly("LvCfg")->GetType("LvCfg");
    if (!excel || !protocol || !lvCfg) throw engine::KeyNotFoundException("TheGame: the game's modules are incomplete");

    auto settings = std::get<engine::ModuleObject>(excel->CallStatic("Parse", {vela::Assets::GetString(kSettingsPath)}));
    const engine::ModuleValue quit = settings.Call("Get", {std::string("quitWhenFirstScreenReady")});
    m_QuitWhenFirstScreenReady = std::holds_alternative<std::string>(quit) && std::get<std::string>(quit) == "true";
    const engine::ModuleValue gameServer = settings.Call("Get", {std::string("gameServer")});
    m_GameServer = std::holds_alternative<std::string>(gameServer) ? std::get<std::string>(gameServer) : "";

    const auto protocolVersion = std::get<int64_t>(protocol->CallStatic("Version"));
    const auto levelCount = std::get<int64_t>(lvCfg->CallStatic("LevelCount"));
    m_LoginMessage = std::get<std::string>(protocol->CallStatic("MakeLogin", {deviceId, resVersion}));

    engine::Debug::Log(engine::Format("TheGame.Init: game version {0}, res version {1}, protocol {2}, {3} levels",
                                      kGameVersion, resVersion, protocolVersion, levelCount));

    // The screen is ready when its panel's object starts (in the next frame).
    auto main = game::OpenMainScreen(resVersion);
    std::weak_ptr<game::UIPanelMain> weak = main;
    main->viewBehaviour()->onStart.Add(engine::Action<>([weak] {
        if (auto panel = weak.lock()) Instance().OnFirstScreenReady(panel->title());
    }));
}

void TheGame::OnFirstScreenReady(const std::string& title) {
    if (m_FirstScreenReady) return; // a second screen of the same kind changes nothing
    m_FirstScreenReady = true;
    vela::ITheApp::Instance().TryCloseUIPanelLaunch();
    engine::Debug::Log("TheGame: first screen \"" + title + "\" ready");
    game::GameAudio::PlayMainMusic();

    const engine::AssemblyType& battle = game::FindType("Battle", "Battle");
    engine::Debug::Log("TheGame: first battle, " +
                       std::get<std::string>(battle.CallStatic("Simulate", {int64_t{0}, int64_t{7}})));
    auto quitIfAsked = [quit = m_QuitWhenFirstScreenReady] {
        if (!quit) return;
        engine::Debug::Log("TheGame: quitting, as the game's settings ask");
        engine::Application::Quit();
    };
    if (m_GameServer.empty()) quitIfAsked();
    else game::LobbyVisit::Start(m_GameServer, m_LoginMessage, quitIfAsked);
}

VelaValue GetInstance(const VelaValue*, int32_t) { return VelaObjectValue(&Instance(), "TheGame"); }

VelaValue Init(void* self, const VelaValue*, int32_t) {
    static_cast<TheGame*>(self)->Init();
    return VelaNoneValue();
}

VelaValue GetInitCount(void* self, const VelaValue*, int32_t) {
    return VelaIntValue(static_cast<TheGame*>(self)->initCount());
}

VelaValue GetBuildVersion(const VelaValue*, int32_t) { return VelaTextValue(kGameVersion); }

const VelaOperationInfo kSingletonOperations[] = {
    {"GetInstance", VELA_OPERATION_STATIC, 0, GetInstance, nullptr},
};

const VelaOperationInfo kGameOperations[] = {
    {"Init", VELA_OPERATION_INSTANCE, 0, nullptr, Init},
    {"GetInitCount", VELA_OPERATION_INSTANCE, 0, nullptr, GetInitCount},
    {"GetBuildVersion", VELA_OPERATION_STATIC, 0, GetBuildVersion, nullptr},
};

const VelaTypeInfo kTypes[] = {
    {"GameSingleton", nullptr, kSingletonOperations, 1},
    {"TheGame", "GameSingleton", kGameOperations, sizeof(kGameOperations) / sizeof(kGameOperations[0])},
};

const VelaModuleInfo kModule = {VELA_MODULE_ABI_VERSION, "Game", kTypes, 2};

} // namespace

GAME_MODULE_ENTRY { return &kModule; }
