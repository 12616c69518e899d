// The starter game: one module, "Game", with one panel (a title, a button and
// a list of 500 items). The shell loads it (AppConfig's "hotfixAssemblyFiles")
// and calls TheGame.GetInstance and Init; Init opens the panel and closes the
// launch panel. The title shows Txts/Greeting.txt of the resources, when the
// version has one, and the resource version.
#include "app/TheAppApi.h"
#include "framework/assets/Assets.h"
#include "framework/ui/ControlBinder.h"
#include "framework/ui/UIManager.h"
#include "framework/ui/UIPanel.h"
#include "framework/ui/listview/UIGridCells.h"

#include "engine/core/Application.h"
#include "engine/core/Debug.h"
#include "engine/platform/ModuleAbi.h"
#include "engine/ui/Text.h"

#include <memory>
#include <string>

namespace starter {

constexpr int kItemCount = 500;

// What one cell of the list shows, found once per cell object.
struct ItemCell {
    explicit ItemCell(const std::shared_ptr<engine::RectTransform>& cell) : label(vela::CellPart<engine::Text>(cell, "Label")) {}
    std::shared_ptr<engine::Text> label;
};

class UIPanelStart : public vela::UIPanel {
public:
    void SetTitle(const std::string& title) { m_Title->SetText(title); }

protected:
    void OnBindCompsAndEvents() override {
        m_Title = GetComponentByName<engine::Text>("Title");
        m_Controls.OnClick("BtnHello", [this] {
            engine::Debug::Log("Starter: hello clicked");
            SetTitle("Hello, player");
            engine::Application::Quit(); // a headless run ends here
        });
    }
    void OnCreating() override {
        auto list = GetComponentByName<vela::UIGridView>("List");
        m_Items.Init(list, GetComponentByName<engine::RectTransform>("Cell"),
                     [](int index, ItemCell& cell) { cell.label->SetText("Item " + std::to_string(index + 1)); });
        list->StartShow(kItemCount, false);
    }

private:
    vela::ControlBinder m_Controls{*this};
    vela::UIGridCells<ItemCell> m_Items;
    std::shared_ptr<engine::Text> m_Title;
};

struct TheGame {
    void Init() {
        vela::ITheApp& app = vela::ITheApp::Instance();
        const std::string version = app.GetResVersion();
        const std::string greeting = vela::Assets::TryGetString("Txts/Greeting.txt").value_or("My game");
        engine::Debug::Log("Starter: TheGame.Init on resource version " + version);
        auto& ui = vela::UIManager::GetInstance();
        vela::UIRoot& root = ui.ExistRoot("Main") ? ui.GetRoot("Main") : ui.CreateRoot("Main", 100, 999);
        root.CreatePanel<UIPanelStart>("Prefabs/UIPanelStart.prefab")->SetTitle(greeting + " " + version);
        app.TryCloseUIPanelLaunch();
    }
};

TheGame g_game;

VelaValue GetInstance(const VelaValue*, int32_t) { return VelaObjectValue(&g_game, "TheGame"); }
VelaValue Init(void* self, const VelaValue*, int32_t) {
    static_cast<TheGame*>(self)->Init();
    return VelaNoneValue();
}

const VelaOperationInfo kTheGameOperations[] = {
    {"GetInstance", VELA_OPERATION_STATIC, 0, GetInstance, nullptr},
    {"Init", VELA_OPERATION_INSTANCE, 0, nullptr, Init},
};
const VelaTypeInfo kTypes[] = {{"TheGame", nullptr, kTheGameOperations, 2}};
const VelaModuleInfo kModule = {VELA_MODULE_ABI_VERSION, "Game", kTypes, 1};

} // namespace starter

VELA_DEFINE_MODULE_ENTRY { return &starter::kModule; }
