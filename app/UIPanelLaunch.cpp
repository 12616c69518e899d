/*
 * Shows the boot's progress on the launch panel: a state text, the versions, a bar and the play
 * buttons. RefreshVerUpdatePhase turns each update phase into either a numbered step, whose bar
 * glides to its share, or a file-list mode, whose bar RefreshFilesProgress sets directly. Both
 * ways write the same image, so a running tween is stopped before a new step or mode takes over
 * the bar. Components missing from the template are skipped.
 */
#include "app/UIPanelLaunch.h"

#include "engine/assets/ComponentRegistry.h"
#include "engine/core/Errors.h"

#include <fmt/format.h>

namespace vela {

namespace {

// Switches the component's whole object on or off, so its children go with it.
void Show(const std::shared_ptr<engine::Component>& c, bool visible) {
    if (c && c->gameObject()) c->gameObject()->SetActive(visible);
}

void SetText(const std::shared_ptr<engine::Text>& t, const std::string& text) {
    if (t) t->SetText(text);
}

} // namespace

// Brings the panel to its blank starting look. The count and size texts are left alone, since
// BeginBarStep and ShowFileListMode decide when they show.
void UIPanelLaunch::Init() {
    for (auto& t : {m_State_TMPText, m_AppVersion_TMPText, m_ResVersion_TMPText}) {
        Show(t, true);
        SetText(t, "");
    }
    Show(m_ProgressBg_Rect, false);
    Show(m_LoginedInfo, false);
    Show(m_BtnPlayWithNew, false);
    Show(m_BtnPlayWithOld, false);
    SetFill(0);
}

// A tween left running would go on writing the fill and overwrite what SetFill puts there. Calling
// this with no tween does nothing.
void UIPanelLaunch::StopProgressTween() {
    if (m_ProgressTween) m_ProgressTween->Kill();
    m_ProgressTween.reset();
}

void UIPanelLaunch::SetFill(float fill) {
    if (m_SliderBar_Image) m_SliderBar_Image->SetFillAmount(fill);
}

// Glides from whatever the fill is now, read through the getter, to the target. The functions hold
// their own pointer to the image, so it outlives the tween's use of it. The previous tween is not
// stopped here; BeginBarStep does that beforehand.
void UIPanelLaunch::TweenFillTo(float target) {
    auto image = m_SliderBar_Image;
    if (!image) return;
    m_ProgressTween = engine::Tween::To([image] { return image->fillAmount(); },
                                        [image](float v) { image->SetFillAmount(v); }, target, 0.5)
                          ->SetOwner(image);
}

void UIPanelLaunch::BeginBarStep(const std::string& stateTxt, int32_t index) {
    Show(m_State_TMPText, true);
    SetText(m_State_TMPText, stateTxt);
    Show(m_ProgressBg_Rect, true);
    Show(m_CountProgress_TMPText, false);
    Show(m_SizeProgress_TMPText, false);
    StopProgressTween();
    // Only the first step starts from an empty bar; later steps go on from where the bar stands,
    // even if the last glide was cut short.
    if (index == 1) SetFill(0);
}

// The bar aims at index out of m_State1Total: with a total of 4, step 3 glides to 0.75. The casts
// matter, because an integer division would give 0 there.
void UIPanelLaunch::UpdateStateTxt1(const std::string& stateTxt, int32_t index) {
    BeginBarStep(stateTxt, index);
    TweenFillTo(static_cast<float>(index) / static_cast<float>(m_State1Total));
}

void UIPanelLaunch::UpdateStateTxt3(const std::string& stateTxt, int32_t index) {
    BeginBarStep(stateTxt, index);
    // An index past the total fills the bar at once instead of aiming beyond 1; with a total of 4,
    // index 5 would otherwise give 1.25. An index equal to the total still glides to 1.
    if (index > m_State3Total) SetFill(1);
    else TweenFillTo(static_cast<float>(index) / static_cast<float>(m_State3Total));
}

// Changes just the text and leaves the bar and any running tween as they are.
void UIPanelLaunch::UpdateStateTxt2(const std::string& stateTxt) {
    Show(m_State_TMPText, true);
    SetText(m_State_TMPText, stateTxt);
}

// Prepares the bar for RefreshFilesProgress, which writes the fill without stopping a tween and so
// relies on the stop made here. The old figures are blanked until the first progress report
// arrives.
void UIPanelLaunch::ShowFileListMode(const std::string& text) {
    UpdateStateTxt2(text);
    Show(m_ProgressBg_Rect, true);
    Show(m_CountProgress_TMPText, true);
    Show(m_SizeProgress_TMPText, true);
    SetText(m_CountProgress_TMPText, "");
    SetText(m_SizeProgress_TMPText, "");
    StopProgressTween();
    SetFill(0);
}

// The four checking phases are steps 1 to 4 of one bar, so their indices must rise in phase order;
// the two file phases restart the bar from empty. A phase without a case throws, so a new one
// needs its text added here.
void UIPanelLaunch::RefreshVerUpdatePhase(VerUpdatePhase phase) {
    switch (phase) {
    case VerUpdatePhase::Start: UpdateStateTxt2(""); break;
    case VerUpdatePhase::FetchCurVerInfo: UpdateStateTxt1("Fetch Cur VerInfo...", 1); break;
    case VerUpdatePhase::FetchTargetVerInfo: UpdateStateTxt1("Fetch Target VerInfo...", 2); break;
    case VerUpdatePhase::CheckAppUpdate: UpdateStateTxt1("Check App Update...", 3); break;
    case VerUpdatePhase::DownloadTargetManifestTxt: UpdateStateTxt1("Download Target Manifest...", 4); break;
    case VerUpdatePhase::DownloadFileList: ShowFileListMode("Download Files..."); break;
    case VerUpdatePhase::CopyFileList: ShowFileListMode("Copy Files..."); break;
    case VerUpdatePhase::Finish:
        UpdateStateTxt2("");
        Show(m_ProgressBg_Rect, false);
        break;
    default:
        throw engine::NotImplementedException(fmt::format("no launch text for the phase {}", static_cast<int32_t>(phase)));
    }
}

void UIPanelLaunch::RefreshCurAppVersion(const std::string& v) {
    m_CurAppVersion = v;
    SetText(m_AppVersion_TMPText, "appVer: " + v);
}

// Also removes the arrow and target version that RefreshTargetResVersion may have put in the same
// text.
void UIPanelLaunch::RefreshCurResVersion(const std::string& v) {
    m_CurResVersion = v;
    SetText(m_ResVersion_TMPText, "resVer: " + v);
}

// Uses the stored current version, so RefreshCurResVersion should come first: 1.0.3 followed by
// target 1.0.5 reads "resVer: 1.0.3 -> 1.0.5".
void UIPanelLaunch::RefreshTargetResVersion(const std::string& t) {
    m_TargetResVersion = t;
    SetText(m_ResVersion_TMPText, "resVer: " + m_CurResVersion + " -> " + t);
}

// The completed number is printed first although the total is the first parameter: a total of 10
// with 3 done gives "3/10".
std::string UIPanelLaunch::FormatCountProgress(int32_t totalCount, int32_t completedIndex) {
    m_StringBuilder.clear();
    m_StringBuilder = fmt::format("{}/{}", completedIndex, totalCount);
    std::string out = std::move(m_StringBuilder);
    // A moved-from string is valid but its content is unspecified, so it is cleared explicitly.
    m_StringBuilder.clear();
    return out;
}

// Takes bytes and prints units of 1048576 bytes with two decimals: 1572864 done of 5242880 gives
// "1.50/5.00M".
std::string UIPanelLaunch::FormatSizeProgress(int32_t totalSize, int32_t completedSize) {
    constexpr float kBytesToMiB = 1.0f / 1048576.0f;
    m_StringBuilder.clear();
    m_StringBuilder = fmt::format("{:.2f}/{:.2f}M", static_cast<float>(completedSize) * kBytesToMiB,
                                  static_cast<float>(totalSize) * kBytesToMiB);
    std::string out = std::move(m_StringBuilder);
    m_StringBuilder.clear();
    return out;
}

// The fill follows the bytes, not the file count: 1572864 of 5242880 bytes gives 0.3. The check on
// totalSize also avoids a division by zero.
void UIPanelLaunch::RefreshFilesProgress(int32_t totalCount, int32_t completedIndex, int32_t totalSize,
                                         int32_t completedSize) {
    SetText(m_CountProgress_TMPText, FormatCountProgress(totalCount, completedIndex));
    SetText(m_SizeProgress_TMPText, FormatSizeProgress(totalSize, completedSize));
    // Nothing to transfer reads as a full bar once every file is done, not as 0/0.
    float fill = totalSize > 0 ? static_cast<float>(completedSize) / static_cast<float>(totalSize)
                               : (completedIndex >= totalCount ? 1.0f : 0.0f);
    SetFill(fill);
}

void UIPanelLaunch::RefreshResUpdateDownloadFilesProgress(int32_t totalCount, int32_t completedIndex, int32_t totalSize,
                                                          int32_t completedSize) {
    RefreshFilesProgress(totalCount, completedIndex, totalSize, completedSize);
}

void UIPanelLaunch::RefreshResUpdateCopyFilesProgress(int32_t totalCount, int32_t completedIndex, int32_t totalSize,
                                                      int32_t completedSize) {
    RefreshFilesProgress(totalCount, completedIndex, totalSize, completedSize);
}

// Reports 1 for the new button and 2 for the old one, which appears only when thridLoginSDKCount
// is above zero. A press does not hide the buttons; HidePlayNewOrOldBtns does that.
void UIPanelLaunch::ShowPlayNewOrOldBtns(engine::Action<int32_t> onSelected, int32_t thridLoginSDKCount) {
    Show(m_BtnPlayWithNew, true);
    Show(m_BtnPlayWithOld, thridLoginSDKCount > 0);
    if (m_BtnPlayWithNew) {
        // Clearing first means that showing the buttons again replaces the earlier callback
        // instead of adding a second one.
        m_BtnPlayWithNew->onClick().RemoveAllListeners();
        m_BtnPlayWithNew->onClick().AddListener(engine::Action<>([onSelected] { onSelected(1); }));
    }
    if (m_BtnPlayWithOld) {
        m_BtnPlayWithOld->onClick().RemoveAllListeners();
        m_BtnPlayWithOld->onClick().AddListener(engine::Action<>([onSelected] { onSelected(2); }));
    }
}

void UIPanelLaunch::HidePlayNewOrOldBtns() {
    Show(m_BtnPlayWithNew, false);
    Show(m_BtnPlayWithOld, false);
}

// Both arguments are ignored and the account info stays hidden.
void UIPanelLaunch::ShowLoginedGameAccount(const std::string&, const std::string&) { Show(m_LoginedInfo, false); }

void UIPanelLaunch::RegisterComponentType() {
    // The reader and the writer list the same fields under the same keys; a field added to one has
    // to be added to the other or it is lost when a panel is written and loaded.
    engine::ComponentRegistry::Register<UIPanelLaunch>(
        "UIPanelLaunch",
        [](UIPanelLaunch& p, const engine::TemplateValue& f) {
            p.m_LaunchAnimation = f["m_LaunchAnimation"].AsComponent<engine::SkeletonGraphic>();
            p.m_State_TMPText = f["m_State_TMPText"].AsComponent<engine::Text>();
            p.m_AppVersion_TMPText = f["m_AppVersion_TMPText"].AsComponent<engine::Text>();
            p.m_ResVersion_TMPText = f["m_ResVersion_TMPText"].AsComponent<engine::Text>();
            p.m_ProgressBg_Rect = f["m_ProgressBg_Rect"].AsComponent<engine::RectTransform>();
            p.m_SliderBar_Image = f["m_SliderBar_Image"].AsComponent<engine::Image>();
            p.m_CountProgress_TMPText = f["m_CountProgress_TMPText"].AsComponent<engine::Text>();
            p.m_SizeProgress_TMPText = f["m_SizeProgress_TMPText"].AsComponent<engine::Text>();
            p.m_LoginedInfo = f["m_LoginedInfo"].AsComponent<engine::Text>();
            p.m_BtnPlayWithNew = f["m_BtnPlayWithNew"].AsComponent<engine::Button>();
            p.m_BtnPlayWithOld = f["m_BtnPlayWithOld"].AsComponent<engine::Button>();
        },
        [](const UIPanelLaunch& p, engine::TemplateWriter& f) {
            f.Set("m_LaunchAnimation", p.m_LaunchAnimation);
            f.Set("m_State_TMPText", p.m_State_TMPText);
            f.Set("m_AppVersion_TMPText", p.m_AppVersion_TMPText);
            f.Set("m_ResVersion_TMPText", p.m_ResVersion_TMPText);
            f.Set("m_ProgressBg_Rect", p.m_ProgressBg_Rect);
            f.Set("m_SliderBar_Image", p.m_SliderBar_Image);
            f.Set("m_CountProgress_TMPText", p.m_CountProgress_TMPText);
            f.Set("m_SizeProgress_TMPText", p.m_SizeProgress_TMPText);
            f.Set("m_LoginedInfo", p.m_LoginedInfo);
            f.Set("m_BtnPlayWithNew", p.m_BtnPlayWithNew);
            f.Set("m_BtnPlayWithOld", p.m_BtnPlayWithOld);
        });
}

} // namespace vela
