// The sample game's first screen as a player meets it: real clicks on the
// panels' objects and the Escape key, on the manual clock. The settings open
// with their animation over a dimming background and close by Escape, by a
// click around their window and by their close button; the confirm dialog
// takes the focus and gives it back.
#include "UIPanelFixture.h"

#include "game/Game/ui/GameUI.h"
#include "game/Game/ui/LevelsPanelHook.h"
#include "game/Game/ui/UIPanelConfirm.h"
#include "game/Game/ui/UIPanelMain.h"
#include "game/Game/ui/UIPanelSettings.h"
#include "game/Game/ui/UIWidgetResVersion.h"

#include "framework/ui/UIBlocker.h"

#include "engine/anim/Animator.h"
#include "engine/core/Debug.h"
#include "engine/ui/InputScript.h"
#include "engine/ui/RawImage.h"

namespace {

using Lines = std::vector<std::string>;
using vela::UIPanelAnimState;

class SamplePanelsTest : public vela::test::UIPanelFixture {
protected:
    void SetUp() override {
        UIPanelFixture::SetUp();
        main = game::OpenMainScreen("1.0.1");
        root = &ui().GetRoot(game::kMainRootId);
        Frames(1);
    }
    // A click on the centre of a scene object, as the player's input script does it.
    static void ClickOn(const std::string& path) {
        engine::InputScript::Step step;
        step.kind = engine::InputScript::Kind::ClickObject;
        step.path = "UICanvas/" + path;
        engine::InputScript::Queue(step);
        Frames(1);
    }
    // The focus lines logged since the last call.
    Lines FocusLines() {
        Lines out;
        for (auto& m : log.Messages())
            if (m.find(": focus ") != std::string::npos) out.push_back(m);
        log.Clear();
        return out;
    }
    std::shared_ptr<game::UIPanelSettings> OpenSettings() {
        ClickOn("UIPanelMain/BtnSettings");
        auto settings = root->GetPanel<game::UIPanelSettings>();
        EXPECT_NE(settings, nullptr);
        Frames(1);
        return settings;
    }

    engine::LogCapture log;
    std::shared_ptr<game::UIPanelMain> main;
    vela::UIRoot* root = nullptr;
};

TEST_F(SamplePanelsTest, TheMainScreenShowsItsTitleAndVersionAndHasTheFocus) {
    EXPECT_EQ(main->title(), "Sample game");
    EXPECT_EQ(main->resVersion()->shownText(), "Resources 1.0.1");
    std::shared_ptr<engine::Text> value;
    EXPECT_EQ(ui().FindComponentByPath<engine::Text>("Main/UIPanelMain/ResVersion", "m_Value_Text", value),
              vela::FindCompErrorCode::OK);
    EXPECT_EQ(value->text(), "Resources 1.0.1");
    EXPECT_EQ(main->resVersion()->GetRootPanel(), main);
    EXPECT_EQ(main->canvas()->sortingOrder(), game::kMainRootStartOrder);
    EXPECT_EQ(FocusLines(), (Lines{"UIPanelMain: focus gained"}));
    // The main screen swallows Escape.
    Escape();
    EXPECT_TRUE(root->ExistPanel<game::UIPanelMain>());
}

TEST_F(SamplePanelsTest, SettingsOpenAnimatedOverADimmingBackgroundAndCloseThreeWays) {
    FocusLines();
    struct Case {
        const char* how;
        std::function<void()> close;
    };
    const Case cases[] = {
        {"Escape", [] { Escape(); }},
        {"a click around the window", [] { Click(vela::test::kOutside); }},
        {"the close button", [] { ClickOn("UIPanelSettings/Window/BtnClose"); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.how);
        auto settings = OpenSettings();
        EXPECT_EQ(settings->canvas()->sortingOrder(), 111);
        EXPECT_EQ(settings->panelBlocker()->rawImage()->color(), (engine::Color{0, 0, 0, 0.7f}));
        EXPECT_EQ(settings->gameObject()->GetComponent<engine::Animator>()->firedTriggers(), (Lines{"open"}));
        EXPECT_EQ(FocusLines(), (Lines{"UIPanelMain: focus lost", "UIPanelSettings: focus gained"}));

        c.close();
        EXPECT_FALSE(root->ExistPanel<game::UIPanelSettings>());
        EXPECT_EQ(settings->animState(), UIPanelAnimState::Closing);
        Frames(3, 0.1); // the "close" clip lasts 0.2 s
        EXPECT_EQ(settings->animState(), UIPanelAnimState::Closed);
        EXPECT_EQ(settings->gameObject(), nullptr);
        EXPECT_EQ(FocusLines(), (Lines{"UIPanelSettings: focus lost", "UIPanelMain: focus gained"}));
    }
}

TEST_F(SamplePanelsTest, TheConfirmDialogTakesTheFocusAndGivesItBack) {
    auto settings = OpenSettings();
    FocusLines();
    ClickOn("UIPanelSettings/Window/BtnReset");
    auto confirm = root->GetPanel<game::UIPanelConfirm>();
    ASSERT_NE(confirm, nullptr);
    EXPECT_EQ(confirm->canvas()->sortingOrder(), 122);
    Frames(1);
    EXPECT_EQ(FocusLines(), (Lines{"UIPanelSettings: focus lost", "UIPanelConfirm: focus gained"}));

    // Clicks around the dialog are swallowed: neither it nor the settings below close.
    Click(vela::test::kOutside);
    EXPECT_TRUE(root->ExistPanel<game::UIPanelConfirm>());
    EXPECT_TRUE(root->ExistPanel<game::UIPanelSettings>());

    // Escape answers "No" and only the dialog goes; the settings have the focus again.
    Escape();
    EXPECT_EQ(confirm->answer(), "no");
    EXPECT_FALSE(root->ExistPanel<game::UIPanelConfirm>());
    EXPECT_TRUE(root->ExistPanel<game::UIPanelSettings>());
    EXPECT_TRUE(log.Contains("UIPanelConfirm: answered no"));
    EXPECT_EQ(FocusLines(), (Lines{"UIPanelSettings: focus gained"}));
    EXPECT_TRUE(settings->isFocusing());

    // Asked again and answered "Yes" with its button.
    ClickOn("UIPanelSettings/Window/BtnReset");
    Frames(1);
    ClickOn("UIPanelConfirm/Window/BtnYes");
    EXPECT_EQ(root->GetPanel<game::UIPanelSettings>(), settings);
    EXPECT_TRUE(log.Contains("UIPanelConfirm: answered yes"));
}

TEST_F(SamplePanelsTest, LevelsOpensTheLevelsListWhenTheBuildHasOne) {
    game::SetLevelsPanelOpener(nullptr);
    ClickOn("UIPanelMain/BtnLevels");
    EXPECT_TRUE(log.Contains("UIPanelMain: no Levels list in this build"));
    EXPECT_EQ(root->panelDict().Count(), 1u);

    game::SetLevelsPanelOpener([](vela::UIRoot& r) { r.CreatePanel<vela::test::RecordingPanel>("UIPanelLevels", "Test/Plain.prefab"); });
    Frames(1);
    ClickOn("UIPanelMain/BtnLevels");
    EXPECT_TRUE(root->ExistPanel("UIPanelLevels"));
    game::SetLevelsPanelOpener(nullptr);
}

} // namespace
