// The shell's panels as the UI dump shows them, compared with the expected
// dumps under tests/unit/shell/expected (scripts/update-expected-ui.sh
// rewrites them). The canvas is the first scene's: 1080 x 1920 reference
// resolution, on a 1080 x 1920 screen.
#include "app/TheApp.h"

#include "engine/assets/ObjectTemplate.h"
#include "engine/assets/ObjectTemplates.h"
#include "engine/core/Application.h"
#include "engine/core/File.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/render/UIDump.h"
#include "engine/render/UIRenderer.h"
#include "engine/ui/Screen.h"
#include "framework/lang/LangManager.h"
#include "framework/verupdate/VerUpdatePhase.h"
#include "tests/support/ExpectedText.h"
#include "tests/support/ShellCanvas.h"
#include "tests/support/TextContrast.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

namespace {

using vela::TheApp;
using vela::VerUpdatePhase;

// Compares text dumps of the whole UI with stored files, so anything else left under the canvas
// would change the result. The fixture therefore fixes the screen size, the clock and the texts
// before a panel is opened.
class PanelDumpTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::Engine::Instance().UseManualClock();
        // Set before the canvas is made, because the expected dumps are laid out for this screen
        // size.
        engine::Screen::SetResolution(1080, 1920);
        vela::test::MakeShellCanvas();
        // Holds just the two texts that the error alert needs; the launch panel's phase texts are
        // not looked up here.
        auto texts = std::make_shared<vela::LangManager::LangDict>(vela::LangManager::LangDict{
            {"AlertBtnTxt_Retry", "Retry"}, {"AlertContent_DecompressErrorr", "The downloaded files cannot be unpacked."}});
        vela::LangManager::GetInstance().Init(vela::LangName::EN, texts, std::make_shared<vela::LangManager::LangDict>());
    }
    void TearDown() override { engine::Engine::Instance().Reset(); }
    // The UI tree after the bar's fill animation; while the expected files are
    // rewritten, also a picture of it under the build directory, to look at.
    static std::string Dump(const std::string& name = "") {
        // Six frames of 0.1 seconds outlast the half-second fill animation, so the dump shows the
        // bar at rest.
        engine::Engine::Instance().RunFrames(6, 0.1);
        const char* update = std::getenv("VELA_UPDATE_EXPECTED");
        // A picture is written only for a named dump and when the variable is exactly "1". The
        // returned text is the same either way.
        if (!name.empty() && update && std::string(update) == "1") {
            std::filesystem::create_directories(std::string(VELA_BINARY_DIR) + "/expected-ui");
            engine::UIRenderer().Render().WritePng(std::string(VELA_BINARY_DIR) + "/expected-ui/" + name + ".png");
        }
        return engine::UIDump::Text();
    }
    TheApp& app = TheApp::GetInstance();
};

TEST_F(PanelDumpTest, LaunchPanelInEachUpdatePhase) {
    app.TryOpenUIPanelLaunch();
    auto panel = app.panelLaunch();
    ASSERT_TRUE(panel);
    panel->RefreshCurAppVersion("1.0.0");
    panel->RefreshCurResVersion("1.0.0");
    std::string all;
    // Walks the enum by number, so it relies on the values starting at 0 without gaps and on
    // Finish being the last; a phase added after Finish would not be dumped. One panel goes
    // through the phases in order, so what an earlier phase set can still show in a later dump.
    for (int p = 0; p <= static_cast<int>(VerUpdatePhase::Finish); ++p) {
        auto phase = static_cast<VerUpdatePhase>(p);
        panel->RefreshVerUpdatePhase(phase);
        // These phases show data that the phase alone does not bring, so it is fed in before the
        // dump. For the download, 3 << 19 of 4 << 20 bytes is 1.5M of 4M; for the copy, 3 << 20
        // bytes is 3M of 4M.
        if (phase == VerUpdatePhase::DownloadTargetManifestTxt) panel->RefreshTargetResVersion("1.0.1");
        if (phase == VerUpdatePhase::DownloadFileList) panel->RefreshResUpdateDownloadFilesProgress(4, 1, 4 << 20, 3 << 19);
        if (phase == VerUpdatePhase::CopyFileList) panel->RefreshResUpdateCopyFilesProgress(4, 3, 4 << 20, 3 << 20);
        // The phases are joined into one text and compared once, so the heading is what tells
        // which phase differs.
        all += std::string("=== phase ") + vela::VerUpdatePhaseName(phase) + "\n" + Dump(std::string("launch-") + vela::VerUpdatePhaseName(phase));
    }
    vela::test::ExpectMatchesExpectedFile(all, "tests/unit/shell/expected/launch-panel.txt");
}

TEST_F(PanelDumpTest, AppUpdateTipAndUpdateErrorAlert) {
    vela::AppUpdateRewardDict reward;
    reward.Add(1, 100);
    app.TipAppUpdate(std::string("Version 1.1.0 brings new levels."), reward, true, engine::Action<bool>([](bool) {}));
    vela::test::ExpectMatchesExpectedFile(Dump("app-update-tip"), "tests/unit/shell/expected/app-update-tip.txt");
    // The tip is closed first, or it would appear in the alert's dump as well.
    app.CloseUIPanelAppUpdateTip();

    app.AlertResUpdateCopyError(vela::CopyFileErrorType::DecompressError, 0, engine::Action<>([] {}));
    vela::test::ExpectMatchesExpectedFile(Dump("update-error-alert"), "tests/unit/shell/expected/update-error-alert.txt");
}

// Every text of the shell's panels, the ones a player sees at every start,
// keeps a contrast of at least 4.5:1 against what is drawn under it.
TEST_F(PanelDumpTest, TheShellsPanelsAreLegible) {
    vela::AppUpdateRewardDict reward;
    reward.Add(1, 100);
    app.TryOpenUIPanelLaunch();
    app.TipAppUpdate(std::string("Version 1.1.0 brings new levels."), reward, true, engine::Action<bool>([](bool) {}));
    app.AlertResUpdateCopyError(vela::CopyFileErrorType::DecompressError, 0, engine::Action<>([] {}));
    engine::Engine::Instance().RunFrames(6, 0.1);
    int texts = 0;
    for (const char* name : {"UIPanelLaunch", "UIPanelAppUpdateTip", "UIPanelUpdateErrorAlert"}) {
        SCOPED_TRACE(name);
        auto panel = engine::GameObject::Find(name);
        if (!panel) panel = engine::GameObject::Find(std::string(name) + "(Clone)");
        ASSERT_TRUE(panel);
        for (const auto& [ratio, what] : vela::test::TextContrasts(panel)) {
            ++texts;
            EXPECT_GE(ratio, 4.5) << what;
        }
    }
    EXPECT_GT(texts, 0) << "the panels were laid out";
}

// The sample game's panels as their templates lay them out, without the game
// running them (their texts are the templates' own).
TEST_F(PanelDumpTest, SampleGamePanels) {
    // The canvas made in the set-up is found by its name, which must stay "UICanvas" for the
    // sample panels to have a parent.
    auto canvas = engine::GameObject::Find("UICanvas");
    for (const char* name : {"UIPanelMain", "UIPanelSettings", "UIPanelConfirm"}) {
        SCOPED_TRACE(name);
        const std::string path = std::string(VELA_SOURCE_DIR) + "/game/res/Assets/Prefabs/" + name + ".prefab";
        auto panel = engine::Instantiate(engine::ObjectTemplate::FromJson(name, engine::File::ReadAllText(path)), canvas->transform());
        vela::test::ExpectMatchesExpectedFile(Dump(std::string("game-") + name),
                                              std::string("tests/unit/shell/expected/game-") + name + ".txt");
        // The panel is removed and a frame is run before the next one is loaded, so that each dump
        // holds a single sample panel.
        engine::Object::Destroy(panel);
        engine::Engine::Instance().RunFrames(1);
    }
}

} // namespace
