#pragma once
// The behaviour on a panel template's top object: the panel's saved
// settings (background, focus, Escape, thickness, who plays the animations)
// and the playing of its "open" and "close" animations through the
// animator of the same object. Template fields are the m_ names below.
#include "framework/ui/UIPanelTypes.h"
#include "framework/ui/UIViewBehaviour.h"

#include "engine/core/Delegate.h"
#include "engine/core/FrameTask.h"
#include "engine/core/Math.h"
#include "engine/assets/Texture2D.h"

#include <memory>

namespace vela {

class UIPanelBehaviour : public UIViewBehaviour {
public:
    static constexpr const char* kOpenAnimName = "open";
    static constexpr const char* kCloseAnimName = "close";
    static const engine::Color sm_BgColor_Alpha;          // (0, 0, 0, 0)
    static const engine::Color sm_BgColor_HalfAlphaBlack; // (0, 0, 0, 0.7)

    UIPanelBehaviour() = default;

    UIPanelType m_PanelType = UIPanelType::Underlay;
    bool m_HasBg = false;
    UIPanelBgShowType m_BgShowType = UIPanelBgShowType::Alpha;
    engine::Color m_CustomBgColor{0, 0, 0, 0};
    UIPanelBgClickEventType m_BgClickEventType = UIPanelBgClickEventType::PassThrough;
    UIPanelGetFocusType m_GetFocusType = UIPanelGetFocusType::DontGet;
    UIPanelEscPressEventType m_EscPressEventType = UIPanelEscPressEventType::DontCheck;
    int32_t m_Thickness = 0;
    UIPanelOpenAnimPlayMode m_OpenAnimPlayMode = UIPanelOpenAnimPlayMode::AutoPlay;
    UIPanelCloseAnimPlayMode m_CloseAnimPlayMode = UIPanelCloseAnimPlayMode::AutoPlay;

    bool hasBg() const { return m_HasBg; }
    UIPanelBgClickEventType bgClickEventType() const { return m_BgClickEventType; }
    UIPanelGetFocusType getFocusType() const { return m_GetFocusType; }
    UIPanelEscPressEventType escPressEventType() const { return m_EscPressEventType; }
    int32_t thickness() const { return m_Thickness; }
    UIPanelOpenAnimPlayMode openAnimPlayMode() const { return m_OpenAnimPlayMode; }
    UIPanelCloseAnimPlayMode closeAnimPlayMode() const { return m_CloseAnimPlayMode; }
    // The background is always a plain colour.
    std::shared_ptr<engine::Texture2D> bgTexture() const { return nullptr; }
    // By m_BgShowType: Alpha, HalfAlphaBlack, the custom colour; opaque white
    // for any other value.
    engine::Color bgColor() const;

    // An animator on this object, and enabled.
    bool ExistValidAnimator() const;
    // Fire the trigger "open" / "close" and call `onFinish` once the clip of
    // that name has had its length on the scaled clock (0 without such a
    // clip: the next frame). Without an animator `onFinish` runs at once. The
    // wait belongs to this component: destroyed, it never calls `onFinish`.
    void PlayOpenAnim(const engine::Action<>& onFinish);
    void PlayCloseAnim(const engine::Action<>& onFinish);

private:
    void PlayAnim(const char* name, const engine::Action<>& onFinish);
    engine::FrameTask DoAfterSeconds(float seconds, engine::Action<> onFinish);
};

} // namespace vela
