#pragma once
// The launch panel: shows the version-update phase, the app and resource
// versions and a progress bar with file counts and megabytes. It is the
// version update's state displayer; the game keeps using it (second bar mode,
// play buttons) until it closes it.
#include "engine/anim/SkeletonAnimation.h"
#include "engine/anim/Tween.h"
#include "engine/core/Behaviour.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "engine/ui/controls/Button.h"
#include "framework/verupdate/IVerUpdateStateDisplayer.h"

#include <memory>
#include <string>

namespace vela {

class UIPanelLaunch : public engine::Behaviour, public IVerUpdateStateDisplayer {
public:
    std::shared_ptr<engine::SkeletonGraphic> m_LaunchAnimation;
    std::shared_ptr<engine::Text> m_State_TMPText;
    std::shared_ptr<engine::Text> m_AppVersion_TMPText;
    std::shared_ptr<engine::Text> m_ResVersion_TMPText;
    std::shared_ptr<engine::RectTransform> m_ProgressBg_Rect;
    std::shared_ptr<engine::Image> m_SliderBar_Image;
    std::shared_ptr<engine::Text> m_CountProgress_TMPText;
    std::shared_ptr<engine::Text> m_SizeProgress_TMPText;
    std::shared_ptr<engine::Text> m_LoginedInfo;
    std::shared_ptr<engine::Button> m_BtnPlayWithNew;
    std::shared_ptr<engine::Button> m_BtnPlayWithOld;

    void Init();
    // Phase-bar step: the fill moves to index / 4 over half a second.
    void UpdateStateTxt1(const std::string& stateTxt, int32_t index);
    void UpdateStateTxt2(const std::string& stateTxt);
    // Second bar mode: index / 4, or full at once past the last step.
    void UpdateStateTxt3(const std::string& stateTxt, int32_t index);
    // onSelected(1) for the first button, onSelected(2) for the second.
    void ShowPlayNewOrOldBtns(engine::Action<int32_t> onSelected, int32_t thridLoginSDKCount);
    void HidePlayNewOrOldBtns();
    void ShowLoginedGameAccount(const std::string& loginedSDKName, const std::string& gameAccountId);

    void RefreshVerUpdatePhase(VerUpdatePhase phase) override;
    void RefreshCurAppVersion(const std::string& curAppVersion) override;
    void RefreshCurResVersion(const std::string& curResVersion) override;
    void RefreshTargetResVersion(const std::string& targetResVersion) override;
    void RefreshResUpdateDownloadFilesProgress(int32_t totalCount, int32_t completedIndex, int32_t totalSize,
                                               int32_t completedSize) override;
    void RefreshResUpdateCopyFilesProgress(int32_t totalCount, int32_t completedIndex, int32_t totalSize,
                                           int32_t completedSize) override;

    const std::string& curAppVersion() const { return m_CurAppVersion; }
    const std::string& curResVersion() const { return m_CurResVersion; }
    const std::string& targetResVersion() const { return m_TargetResVersion; }

    // "{completed}/{total}"
    std::string FormatCountProgress(int32_t totalCount, int32_t completedIndex);
    // "{completed}/{total}M" in mebibytes with two decimals.
    std::string FormatSizeProgress(int32_t totalSize, int32_t completedSize);

    static void RegisterComponentType();

private:
    // Steps shared by both bar modes: phase text shown, bar shown without its
    // texts, animation stopped, fill reset at the first step.
    void BeginBarStep(const std::string& stateTxt, int32_t index);
    void ShowFileListMode(const std::string& text);
    void RefreshFilesProgress(int32_t totalCount, int32_t completedIndex, int32_t totalSize, int32_t completedSize);
    void StopProgressTween();
    void TweenFillTo(float target);
    void SetFill(float fill);

    std::string m_CurAppVersion, m_CurResVersion, m_TargetResVersion;
    std::string m_StringBuilder;
    std::shared_ptr<engine::Tween> m_ProgressTween;
    int32_t m_State1Total = 4;
    int32_t m_State3Total = 4;
};

} // namespace vela
