// The sample game's entry (assembly "Game"): the type "TheGame", a singleton
// whose static "GetInstance" comes from its base "GameSingleton" and whose
// "Init" the shell calls once after loading the game's modules. Init reads
// the shell's resource version and device id, the game's tables ("Excel",
// "LvCfg") and protocol ("Protocol"), logs the game's own build version, puts
// up the first screen and, a frame later, closes the shell's launch panel and
// plays a first battle ("Battle", loaded after this module).
//
// The build version is the compile definition VELA_GAME_VERSION: the module is
// built once per version, so an updated module shows in the log.
#include "game/common/GameModule.h"

#include "app/TheAppApi.h"

#include "engine/core/Application.h"
#include "engine/core/Behaviour.h"
#include "engine/core/Debug.h"
#include "engine/core/Format.h"
#include "engine/core/GameObject.h"

#include <memory>
#include <string>

#ifndef VELA_GAME_VERSION
#error "VELA_GAME_VERSION names the game's build version"
#endif

namespace {

constexpr const char* kGameVersion = VELA_GAME_VERSION;

class TheGame {
public:
    void Init();
    int64_t initCount() const { return m_InitCount; }

private:
    engine::FrameTask ShowFirstScreen();

    int64_t m_InitCount = 0;
    // The host of the first-screen task; the scene owns it.
    std::weak_ptr<engine::Behaviour> m_Behaviour;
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

    // The game's other modules, found by name: loaded before this call.
    const engine::AssemblyType* protocol = app.GetAssembly("Protocol")->GetType("Protocol");
    const engine::AssemblyType* lvCfg = app.GetAssembly("LvCfg")->GetType("LvCfg");
    if (!protocol || !lvCfg) throw engine::KeyNotFoundException("TheGame: the game's modules are incomplete");
    const auto protocolVersion = std::get<int64_t>(protocol->CallStatic("Version"));
    const auto levelCount = std::get<int64_t>(lvCfg->CallStatic("LevelCount"));
    std::get<std::string>(protocol->CallStatic("MakeLogin", {deviceId, resVersion}));

    engine::Debug::Log(engine::Format("TheGame.Init: game version {0}, res version {1}, protocol {2}, {3} levels",
                                      kGameVersion, resVersion, protocolVersion, levelCount));

    auto host = engine::GameObject::Create("GameBehaviour");
    host->SetSurvivesSceneChange(true);
    auto behaviour = host->AddComponent<engine::Behaviour>();
    m_Behaviour = behaviour;
    behaviour->StartFrameTask(ShowFirstScreen());
}

engine::FrameTask TheGame::ShowFirstScreen() {
    // The screen has had its first frame (layout and canvas update) when this resumes.
    co_await engine::NextFrame{};
    vela::ITheApp::Instance().TryCloseUIPanelLaunch();
    engine::Debug::Log("TheGame: first screen ready");

    const engine::AssemblyType& battle = game::FindType("Battle", "Battle");
    engine::Debug::Log("TheGame: first battle, " +
                       std::get<std::string>(battle.CallStatic("Simulate", {int64_t{0}, int64_t{7}})));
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
