// The shell's three panels, opened by TheApp from the real templates of the
// app package under a "UICanvas" like the first scene's.
#include "app/TheApp.h"

#include "engine/assets/ObjectTemplates.h"
#include "engine/assets/Resources.h"
#include "engine/core/Application.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "framework/lang/LangManager.h"

#include <gtest/gtest.h>

namespace {

using vela::TheApp;
using vela::VerUpdatePhase;

class LaunchPanelsTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::Engine::Instance().UseManualClock();
        // The panel templates come from the source tree's own package, so a change to a template
        // there can change these results.
        engine::Application::SetStreamingAssetsPath(std::string(VELA_SOURCE_DIR) + "/app/package");
        auto canvas = engine::GameObject::Create("UICanvas");
        canvas->AddComponent<engine::RectTransform>();
        canvas->AddComponent<engine::Canvas>();
        // The keys must match the ones the panels look up, the double r included. The {0} is
        // filled with the error code: code 404 turns "http {0}" into "http 404".
        auto texts = std::make_shared<vela::LangManager::LangDict>(vela::LangManager::LangDict{
            {"AlertBtnTxt_Retry", "Retry"},
            {"AlertBtnTxt_Confirm", "OK"},
            {"AlertContent_DecompressErrorr", "cannot unpack"},
            {"AlertContent_IOError", "io {0}"},
            {"AlertContent_HttpError", "http {0}"}});
        vela::LangManager::GetInstance().Init(vela::LangName::EN, texts, std::make_shared<vela::LangManager::LangDict>());
    }
    // A frame lasts 0.1 seconds of manual time, so six frames make 0.6 seconds.
    void Frames(int n) { engine::Engine::Instance().RunFrames(n, 0.1); }
    // The app is one object for the whole process; the tests reach the open panels through it
    // instead of owning them.
    TheApp& app = TheApp::GetInstance();
};

TEST_F(LaunchPanelsTest, PhasesStepTheBarAndFinishHidesIt) {
    app.TryOpenUIPanelLaunch();
    auto panel = app.panelLaunch();
    ASSERT_TRUE(panel);
    app.TryOpenUIPanelLaunch();
    EXPECT_EQ(app.panelLaunch(), panel) << "only one launch panel";
    // The progress group is hidden until a phase is shown, and Finish hides it again below.
    EXPECT_FALSE(panel->m_ProgressBg_Rect->gameObject()->activeSelf());

    // The listed phases step the bar by a quarter: Start is 0, the third step is 0.5 and
    // CheckAppUpdate is 0.75.
    struct Step {
        VerUpdatePhase phase;
        const char* text;
        float fill;
    } steps[] = {
        {VerUpdatePhase::Start, "", 0},
        {VerUpdatePhase::FetchCurVerInfo, "Fetch Cur VerInfo...", 0.25f},
        {VerUpdatePhase::FetchTargetVerInfo, "Fetch Target VerInfo...", 0.5f},
        {VerUpdatePhase::CheckAppUpdate, "Check App Update...", 0.75f},
    };
    for (auto& s : steps) {
        SCOPED_TRACE(s.text);
        panel->RefreshVerUpdatePhase(s.phase);
        Frames(6); // the fill animation takes half a second
        EXPECT_EQ(panel->m_State_TMPText->text(), s.text);
        EXPECT_FLOAT_EQ(panel->m_SliderBar_Image->fillAmount(), s.fill);
    }
    // No frames run after Finish, so the text must be emptied and the bar hidden within the call
    // itself.
    panel->RefreshVerUpdatePhase(VerUpdatePhase::Finish);
    EXPECT_EQ(panel->m_State_TMPText->text(), "");
    EXPECT_FALSE(panel->m_ProgressBg_Rect->gameObject()->activeSelf());
    // A number outside the enum throws instead of leaving the previous phase's text on the screen.
    EXPECT_THROW(panel->RefreshVerUpdatePhase(static_cast<VerUpdatePhase>(42)), engine::NotImplementedException);

    panel->UpdateStateTxt3("more", 5);
    EXPECT_FLOAT_EQ(panel->m_SliderBar_Image->fillAmount(), 1) << "past the last step: full at once";
}

TEST_F(LaunchPanelsTest, VersionsAndProgressTexts) {
    app.TryOpenUIPanelLaunch();
    auto panel = app.panelLaunch();
    panel->RefreshCurResVersion("1.0.5");
    panel->RefreshTargetResVersion("1.0.6");
    EXPECT_EQ(panel->m_ResVersion_TMPText->text(), "resVer: 1.0.5 -> 1.0.6");
    // Once the current version has reached the target's 1.0.6, the arrow goes and a single version
    // is left.
    panel->RefreshCurResVersion("1.0.6");
    EXPECT_EQ(panel->m_ResVersion_TMPText->text(), "resVer: 1.0.6");

    // Sizes are in bytes and shown in units of 1048576. The fill follows the bytes, not the file
    // count: 3 of 10 files with 1572864 bytes done shows 1.50 of 10.00M and fills 0.15. One byte
    // short of 1M is shown rounded as 1.00, while the fill keeps the exact ratio. With nothing to
    // download the bar is full, so a zero total must not be divided by.
    struct Case {
        int32_t total, done, totalSize, doneSize;
        const char* count;
        const char* size;
        float fill;
    } cases[] = {
        {0, 0, 0, 0, "0/0", "0.00/0.00M", 1},
        {2, 1, 2 * 1048576, 1048575, "1/2", "1.00/2.00M", 1048575.0f / (2 * 1048576.0f)},
        {10, 3, 10 * 1048576, 1572864, "3/10", "1.50/10.00M", 0.15f},
    };
    panel->RefreshVerUpdatePhase(VerUpdatePhase::DownloadFileList);
    for (auto& c : cases) {
        SCOPED_TRACE(c.count);
        panel->RefreshResUpdateDownloadFilesProgress(c.total, c.done, c.totalSize, c.doneSize);
        EXPECT_EQ(panel->m_CountProgress_TMPText->text(), c.count);
        EXPECT_EQ(panel->m_SizeProgress_TMPText->text(), c.size);
        EXPECT_FLOAT_EQ(panel->m_SliderBar_Image->fillAmount(), c.fill);
    }
    app.TryCloseUIPanelLaunch();
    EXPECT_FALSE(app.panelLaunch());
    // The local pointer keeps the closed panel's object reachable, so it can still be asked
    // whether it is alive.
    EXPECT_FALSE(panel->IsAlive());
}

TEST_F(LaunchPanelsTest, PlayButtonsCallOnceEvenWhenShownTwice) {
    app.TryOpenUIPanelLaunch();
    auto panel = app.panelLaunch();
    std::vector<int32_t> picks;
    engine::Action<int32_t> pick([&](int32_t v) { picks.push_back(v); });
    // With 0 as the second argument only the "new" button is visible; the call with 1 below makes
    // ready for pressing both.
    panel->ShowPlayNewOrOldBtns(pick, 0);
    EXPECT_TRUE(panel->m_BtnPlayWithNew->gameObject()->activeSelf());
    EXPECT_FALSE(panel->m_BtnPlayWithOld->gameObject()->activeSelf());
    panel->ShowPlayNewOrOldBtns(pick, 1);
    panel->m_BtnPlayWithNew->Press();
    panel->m_BtnPlayWithOld->Press();
    // The second call must replace the listeners of the first. If it added to them, one press of
    // the "new" button would record 1 twice. The "new" button answers 1 and the "old" one 2.
    EXPECT_EQ(picks, (std::vector<int32_t>{1, 2}));
}

TEST_F(LaunchPanelsTest, TipAndAlertAnswers) {
    bool answered = false, choice = false;
    // The callback runs with true before TipResUpdate returns, and no tip panel is opened.
    app.TipResUpdate(std::nullopt, true, engine::Action<bool>([&](bool c) { answered = true; choice = c; }));
    EXPECT_TRUE(answered && choice) << "a resource update is never put to the player";
    EXPECT_FALSE(app.panelAppUpdateTip());

    std::vector<bool> choices;
    // The reward has two entries, but the tip's number shows 100, the amount of the entry with key
    // 1.
    vela::AppUpdateRewardDict reward;
    reward.Add(1, 100);
    reward.Add(2, 5);
    app.TipAppUpdate(std::string("New"), reward, true, engine::Action<bool>([&](bool c) { choices.push_back(c); }));
    auto tip = app.panelAppUpdateTip();
    ASSERT_TRUE(tip);
    EXPECT_EQ(tip->m_RewardNum->text(), "100");
    // Download answers true and keeps the tip, then close answers false and removes it. One tip
    // can therefore call its callback more than once, and a caller must cope with both answers.
    tip->m_BtnDownload->Press();
    EXPECT_TRUE(app.panelAppUpdateTip()) << "download leaves the tip open";
    tip->m_BtnClose->Press();
    EXPECT_FALSE(app.panelAppUpdateTip());
    EXPECT_EQ(choices, (std::vector<bool>{true, false}));

    int retries = 0;
    // The decompress text has no placeholder, so the error code 0 does not appear in it.
    app.AlertResUpdateCopyError(vela::CopyFileErrorType::DecompressError, 0, engine::Action<>([&] { ++retries; }));
    auto alert = app.panelUpdateErrorAlert();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->m_Content_TMPText->text(), "cannot unpack");
    EXPECT_EQ(alert->m_ConfirmTxt_TMPText->text(), "Retry");
    alert->m_BtnConfirm->Press();
    EXPECT_EQ(retries, 1);
    EXPECT_FALSE(app.panelUpdateErrorAlert());

    app.AlertResUpdateDownloadError(vela::DownloadFileErrorType::HttpError, 404, engine::Action<>());
    EXPECT_EQ(app.panelUpdateErrorAlert()->m_Content_TMPText->text(), "http 404");
    // A cancelled download has no alert text; asking for one throws instead of opening an empty
    // alert.
    EXPECT_THROW(app.AlertResUpdateDownloadError(vela::DownloadFileErrorType::Cancel, 0, engine::Action<>()),
                 engine::NotSupportedException);
    // Without a button text the alert falls back to the confirm text, "OK", and not to "Retry".
    app.OpenUIPanelUpdateErrorAlert("plain", std::nullopt, engine::Action<>());
    EXPECT_EQ(app.panelUpdateErrorAlert()->m_ConfirmTxt_TMPText->text(), "OK");
}

TEST_F(LaunchPanelsTest, EachErrorAlertsButtonClosesItsOwnAlert) {
    std::vector<std::string> retries;
    app.AlertResUpdateCopyError(vela::CopyFileErrorType::DecompressError, 0,
                                engine::Action<>([&] { retries.push_back("copy"); }));
    // Both alerts are held here because the app hands out only the newest one; the older alert
    // stays on the screen but can no longer be reached through the app.
    auto first = app.panelUpdateErrorAlert();
    app.AlertResUpdateDownloadError(vela::DownloadFileErrorType::HttpError, 500,
                                    engine::Action<>([&] { retries.push_back("download"); }));
    auto second = app.panelUpdateErrorAlert();
    ASSERT_TRUE(first && second);
    ASSERT_NE(first, second);

    // The button must close the alert it belongs to, not the one the app currently points to.
    // Closing the older alert also has to leave the app's pointer to the newer one alone.
    first->m_BtnConfirm->Press();
    EXPECT_FALSE(first->IsAlive());
    EXPECT_TRUE(second->IsAlive()) << "the newer alert stays open";
    EXPECT_EQ(app.panelUpdateErrorAlert(), second);
    EXPECT_EQ(retries, (std::vector<std::string>{"copy"}));
    // The held pointer makes this late press possible; the retry must not run a second time for an
    // alert that is already closed.
    EXPECT_NO_THROW(first->m_BtnConfirm->Press()) << "a closed alert's button does nothing";
    EXPECT_EQ(retries, (std::vector<std::string>{"copy"}));

    second->m_BtnConfirm->Press();
    EXPECT_FALSE(second->IsAlive());
    // This time the closed alert is the one the app points to, so the app's pointer must be
    // cleared too.
    EXPECT_FALSE(app.panelUpdateErrorAlert());
    EXPECT_EQ(retries.back(), "download");
}

} // namespace
