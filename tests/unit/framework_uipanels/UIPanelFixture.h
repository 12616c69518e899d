/*
 * Builds panel templates as JSON in memory, packs them into a bundle with a path table and a
 * manifest, and hands these to the asset manager, from which panels are then loaded by path. SetUp
 * does this first and creates the scene objects after it. A test then opens panels, moves time on
 * frame by frame and compares the hooks noted in the journal. Recording panels reach the journal
 * through a static pointer, which SetUp aims at the running test's fixture before a panel is
 * opened.
 */
#pragma once
// A player with the UI framework in place, for the panel tests: a manual
// clock, a 1080 x 1920 screen, the scene objects "UICanvas" (a root canvas
// covering the screen), "UICamera" and an event system, and one bundle of
// panel templates loaded through the real asset layer: the sample game's
// panels (game/res/Assets/Prefabs) and the test templates below.
//
//   "Test/Plain.prefab"        a panel without background or animator
//   "Test/Bg<n>.prefab"        a dimming background whose click type is n (0..4)
//   "Test/Animated.prefab"     an animator whose "open" lasts 0.5 s and "close" 0.3 s
//   "Test/NoBehaviour.prefab"  a top object without a view behaviour
//   "Test/Widget.prefab"       a widget: a button "Btn" and a text "Label"
// Each test panel has a 400 x 400 "Content" at the screen's centre with a
// button "Btn" (200 x 100) in its middle; kOutside is a point outside it.
#include "tests/unit/framework_assets_mgr/AssetLayerFixture.h"

#include "framework/assets/AssetManager.h"
#include "framework/ui/UIManager.h"
#include "framework/ui/UIPanel.h"
#include "framework/ui/UIWidget.h"

#include "engine/core/Engine.h"
#include "engine/core/File.h"
#include "engine/ui/Camera.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Input.h"
#include "engine/ui/Screen.h"
#include "engine/ui/Text.h"
#include "engine/ui/controls/Button.h"
#include "engine/ui/events/EventSystem.h"
#include "engine/ui/events/GraphicRaycaster.h"

#include <filesystem>
#include <string>
#include <vector>

namespace vela::test {

// Half of the 1080 x 1920 resolution set in SetUp, so the two must change together. Content spans
// x 340 to 740 and y 760 to 1160 around this point.
inline constexpr engine::Vector2 kCentre{540, 960};
inline constexpr engine::Vector2 kOutside{60, 60};

// A panel that writes its hooks into a shared journal as "<id>.<hook>".
class RecordingPanel : public UIPanel {
public:
    // Every recording panel writes here (the fixture's journal).
    static inline std::vector<std::string>* journal = nullptr;
    std::shared_ptr<engine::Button> m_Btn;
    std::shared_ptr<engine::Text> m_Label_Text;

    // Does nothing while no journal is set. m_Name has to be filled before the first call, or the
    // entry would begin with a bare dot.
    void Note(const std::string& what) {
        if (journal) journal->push_back(m_Name + "." + what);
    }
    // The id is cleared when the view is destroyed; the journal keeps the name.
    std::string m_Name;
    // The busy states that panel classes set themselves.
    void ForceShowState(UIPanelShowState state) { SetShowState(state); }

protected:
    using UIPanel::OnValueChanged;
    void OnBindCompsAndEvents() override {
        // Binding comes before OnCreated, so the "created" entry already carries the name.
        m_Name = panelId();
        m_Btn = GetComponentByName<engine::Button>("Btn");
        VELA_UI_COMPONENT_MEMBER(m_Btn);
        VELA_UI_COMPONENT_MEMBER(m_Label_Text);
        if (m_Btn) BindEvent(m_Btn);
    }
    void OnUnbindCompsAndEvents() override { UnbindEvent(m_Btn); }
    void OnCreated() override { Note("created"); }
    void OnDestroying() override { Note("destroying"); }
    void OnDestroyed() override { Note("destroyed"); }
    void OnClicked(const std::shared_ptr<engine::Button>&) override { Note("clicked"); }
    // TakeWithoutFocus filters on these two words, so a change here needs one there.
    void OnFocusChanged(bool got) override { Note(got ? "focus" : "unfocus"); }
    void OnVisibleChanged(bool visible) override { Note(visible ? "shown" : "hidden"); }
    void OnBackgroundClicked() override { Note("background"); }
    void OnEscButtonPressed() override { Note("escape"); }
};

class UIPanelFixture : public AssetLayerFixture {
protected:
    void SetUp() override {
        AssetLayerFixture::SetUp();
        engine::Engine::Instance().UseManualClock();
        engine::Screen::SetResolution(1080, 1920);
        // Panels are loaded from what this installs, so it has to be done before a test opens one.
        InstallTemplates();
        RecordingPanel::journal = &journal;

        auto canvasObject = engine::GameObject::Create("UICanvas");
        canvasObject->AddComponent<engine::RectTransform>();
        canvasObject->AddComponent<engine::Canvas>();
        canvasObject->AddComponent<engine::GraphicRaycaster>();
        engine::GameObject::Create("UICamera")->AddComponent<engine::Camera>();
        engine::GameObject::Create("EventSystem")->AddComponent<engine::EventSystem>();
        // Takes the new scene objects through one frame before a test adds panels to them.
        Frames(1);
    }
    void TearDown() override {
        engine::Engine::Instance().Reset();
        engine::Input::ResetSimulation();
    }

    static UIManager& ui() { return UIManager::GetInstance(); }
    // Moves the clock on by n times dt unscaled seconds: Frames(3, 0.1) is 0.3 s. Waits on scaled
    // time see nothing of it while the time scale is 0.
    static void Frames(int n = 1, double dt = 1.0 / 60) { engine::Engine::Instance().RunFrames(n, dt); }
    static void Click(engine::Vector2 at) {
        // The simulated click is handled by the frame after it, so a click also costs 1/60 s of
        // the clock. Escape works the same way.
        engine::Input::SimulateClick(at);
        Frames(1);
    }
    static void Escape() {
        engine::Input::SimulateKeyDown(engine::KeyCode::Escape);
        Frames(1);
    }

    // Runs no frame, so on return the panel is created but the focus pass has not seen it yet. The
    // id names the panel in its root, and several panels may share one template.
    static std::shared_ptr<RecordingPanel> Open(UIRoot& root, const std::string& id, const std::string& templatePath) {
        return root.CreatePanel<RecordingPanel>(id, templatePath);
    }
    // The journal since the last call.
    std::vector<std::string> TakeJournal() {
        // Copied and then cleared in place, because RecordingPanel::journal points at this very
        // vector.
        auto out = journal;
        journal.clear();
        return out;
    }
    // The same without the focus hooks.
    std::vector<std::string> TakeWithoutFocus() {
        // The whole journal is emptied, so focus entries left out here are lost to a later
        // TakeJournal. Both words are searched for, since ".focus" does not occur in "A.unfocus".
        std::vector<std::string> out;
        for (auto& entry : TakeJournal())
            if (entry.find(".focus") == std::string::npos && entry.find(".unfocus") == std::string::npos)
                out.push_back(entry);
        return out;
    }

    std::vector<std::string> journal;

private:
    // When stretched, the anchors run from 0 to 1 and the zero sizeDelta makes the rectangle fill
    // its parent, whatever size is passed. Otherwise both anchors are 0.5 and the rectangle has
    // the given size around its parent's centre.
    static nlohmann::ordered_json Rect(engine::Vector2 size, bool stretch = false) {
        nlohmann::ordered_json f = {{"anchorMin", stretch ? std::vector<float>{0, 0} : std::vector<float>{0.5f, 0.5f}},
                                    {"anchorMax", stretch ? std::vector<float>{1, 1} : std::vector<float>{0.5f, 0.5f}},
                                    {"sizeDelta", stretch ? std::vector<float>{0, 0} : std::vector<float>{size.x, size.y}},
                                    {"anchoredPosition", std::vector<float>{0, 0}}};
        return {{"type", "RectTransform"}, {"fields", f}};
    }
    static nlohmann::ordered_json Content() {
        nlohmann::ordered_json button = {
            {"name", "Btn"},
            {"components", {Rect({200, 100}), {{"type", "Image"}}, {{"type", "Button"}}}}};
        // nlohmann reads a braced list as an object when all its elements are pairs that start
        // with a string, and as an array otherwise. The braces around button therefore make an
        // array with one child.
        return {{"name", "Content"}, {"components", {Rect({400, 400}), {{"type", "Image"}}}}, {"children", {button}}};
    }
    static std::string PanelTemplate(const std::string& name, nlohmann::ordered_json settings, bool animated) {
        // The settings come in by value, so this list stays out of the caller's copy, which serves
        // several templates. The paths must match the object names written by Content().
        settings["m_OpElementList"] = {{{"m_Target", {{"$ref", "Content/Btn"}}},
                                        {"m_ComponentList", {{{"$ref", "Content/Btn"}, {"component", "Button"}}}}}};
        nlohmann::ordered_json components = {Rect({}, true), {{"type", "UIPanelBehaviour"}, {"fields", settings}}};
        if (animated) {
            nlohmann::ordered_json clips = nlohmann::ordered_json::array();
            clips.push_back({{"name", "open"}, {"length", 0.5}});
            clips.push_back({{"name", "close"}, {"length", 0.3}});
            nlohmann::ordered_json controller = {{"name", name}, {"clips", clips}};
            nlohmann::ordered_json fields = {{"controller", controller}};
            components.push_back({{"type", "Animator"}, {"fields", fields}});
        }
        nlohmann::ordered_json root = {{"name", name}, {"components", components}, {"children", {Content()}}};
        return nlohmann::ordered_json{{"root", root}}.dump();
    }

    // Gathers pairs of load path and JSON, writes them all into one bundle and its table, and then
    // registers the files with the asset layer. A new template needs just another pair in the
    // list.
    void InstallTemplates() {
        std::vector<std::pair<std::string, std::string>> templates; // load path, JSON
        const nlohmann::ordered_json plain = {{"m_GetFocusType", 1}, {"m_EscPressEventType", 2}, {"m_Thickness", 10}};
        templates.emplace_back("Test/Plain.prefab", PanelTemplate("Plain", plain, false));
        templates.emplace_back("Test/Animated.prefab", PanelTemplate("Animated", plain, true));
        // The number in the name is the click type itself, so a test can build the path from an
        // enum value, as in "Test/Bg3.prefab" for type 3.
        for (int type = 0; type <= 4; ++type) {
            auto bg = plain;
            bg["m_HasBg"] = true;
            bg["m_BgShowType"] = 1;
            bg["m_BgClickEventType"] = type;
            templates.emplace_back("Test/Bg" + std::to_string(type) + ".prefab",
                                   PanelTemplate("Bg" + std::to_string(type), bg, false));
        }
        templates.emplace_back("Test/NoBehaviour.prefab", R"({"root": {"name": "NoBehaviour", "components": [{"type": "RectTransform"}]}})");
        templates.emplace_back("Test/Widget.prefab", R"({"root": {"name": "Widget", "components": [
            {"type": "RectTransform", "fields": {"sizeDelta": [200, 100]}},
            {"type": "UIWidgetBehaviour", "fields": {"m_OpElementList": [
                {"m_Target": {"$ref": "Btn"}, "m_ComponentList": [{"$ref": "Btn", "component": "Button"}]},
                {"m_Target": {"$ref": "Label"}, "m_ComponentList": [{"$ref": "Label", "component": "Text"}]}]}}],
            "children": [
                {"name": "Btn", "components": [{"type": "RectTransform", "fields": {"sizeDelta": [200, 100]}},
                                               {"type": "Image"}, {"type": "Button"}]},
                {"name": "Label", "components": [{"type": "RectTransform"}, {"type": "Text"}]}]}})");
        const std::filesystem::path samples = std::filesystem::path(VELA_SOURCE_DIR) / "game/res/Assets/Prefabs";
        // Read from the source tree when the test runs, so that folder has to exist or the
        // iterator throws. The rfind at position 0 is a "starts with" test: a file
        // UIPanelMain.prefab gets the load path "Prefabs/UIPanelMain.prefab".
        for (const auto& entry : std::filesystem::directory_iterator(samples))
            if (entry.path().extension() == ".prefab" && entry.path().stem().string().rfind("UIPanel", 0) == 0)
                templates.emplace_back("Prefabs/" + entry.path().filename().string(),
                                       engine::File::ReadAllText(entry.path().string()));

        AddAppConfig(ResUseMode::AllowHotUpdate, BuiltInResType::Versioned);
        std::string table = "# loadPath;abName;assetPath\n";
        // The bundle's name is repeated in the table lines, the manifest and the map below, and
        // all of them have to agree.
        engine::AssetBundleWriter writer("prefabs.vbundle");
        for (const auto& [path, json] : templates) {
            // The path inside the bundle must equal the third column of the table.
            // "Test/Plain.prefab" gives the line
            // "Test/Plain.prefab;prefabs.vbundle;Assets/Test/Plain.prefab".
            writer.AddObjectTemplate("Assets/" + path, json);
            table += path + ";prefabs.vbundle;Assets/" + path + "\n";
        }
        AssetManager::VersionedResMap map;
        AddFile(map, "AssetBundles/AssetBundles", "0001", ManifestBundleBytes({{"prefabs.vbundle", {}}}));
        AddFile(map, "AssetBundles/prefabs.vbundle", "0002.vbundle", writer.ToBytes());
        AddFile(map, "RawFiles/txts/asset2ab.txt", "0003.txt", EncryptedText(table));
        InstallPackage();
        for (auto& [name, bytes] : m_Files) AddHotFile(name, bytes);
        // The map goes in before the manifest is prepared, because the manifest bundle's stored
        // name, "0001", is found in it.
        AssetManager::SetVersionedResMap(map);
        AssetManager::PrepareABManifest();
    }
    // Keeps the two sides in step: the map leads from the logical path to the stored name, and
    // m_Files from that name to the bytes. Names must differ, as a repeated one would replace the
    // earlier bytes.
    void AddFile(AssetManager::VersionedResMap& map, const std::string& filePath, const std::string& name,
                 engine::Bytes bytes) {
        map[filePath] = {false, name};
        m_Files[name] = std::move(bytes);
    }

    std::map<std::string, engine::Bytes> m_Files;
};

} // namespace vela::test
