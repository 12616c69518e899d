/*
 * Takes a panel from build to destruction. Create builds the view under the shared UI canvas, lays
 * the background and starts the open animation; the root that called it then gives the panel its
 * sorting order and registers it. What a panel asks for itself goes through HoldingRoot to that
 * root, which calls back into Close or SetVisible here. m_ShowState decides whether background
 * clicks count, while m_AnimState follows the animations. Callbacks made here hold the panel
 * weakly and check that it still exists.
 */
#include "framework/ui/UIPanel.h"

#include "framework/core/Config.h"
#include "framework/ui/CoverParent.h"
#include "framework/ui/UIBlocker.h"
#include "framework/ui/UIManager.h"
#include "framework/ui/UIRoot.h"

#include "engine/core/Errors.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/events/GraphicRaycaster.h"

namespace vela {

// The root pointer is set first, so code that runs during the build can already read it. The root
// does not hold the panel yet, though, so CloseSelf or DestroySelf called from a build hook raises
// KeyNotFoundException. The background and the animation come after the build because both read
// the panel's behaviour.
void UIPanel::Create(const std::string& panelId, UIRoot* uiRoot, const std::string& templatePath) {
    m_ParentUIRoot = uiRoot;
    UIView::Create(panelId, UIManager::GetInstance().uiCanvas()->transform(), templatePath);
    TrySetBackground();
    PlayOpenAnim(nullptr);
}

void UIPanel::OnInternalCreating() {
    UIView::OnInternalCreating();
    if (!panelBehaviour())
        throw engine::InvalidOperationException("UIPanel \"" + panelId() + "\": the template's top object has no "
                                                "UIPanelBehaviour");
    // The panel is stretched over its parent, which needs a RectTransform; a template top object
    // without one is given one here.
    auto rt = rectTransform();
    if (!rt) rt = engine::EnsureRectTransform(*gameObject());
    CoverParent(*rt);
    auto go = gameObject();
    // A canvas or raycaster saved in the template is reused, so its settings survive; one is added
    // only where it is missing.
    m_Canvas = go->GetComponent<engine::Canvas>();
    if (!m_Canvas) m_Canvas = go->AddComponent<engine::Canvas>();
    m_GraphicRaycaster = go->GetComponent<engine::GraphicRaycaster>();
    if (!m_GraphicRaycaster) m_GraphicRaycaster = go->AddComponent<engine::GraphicRaycaster>();
    // Without the override a nested canvas sorts with its parent, and the order given by
    // SetSortingOrder would have no effect.
    m_Canvas->SetOverrideSorting(true);
}

// Idle is what lets OnBlockerClicked react; until this runs the state is Initing and background
// clicks are ignored.
void UIPanel::OnInternalCreated() {
    m_ShowState = UIPanelShowState::Idle;
    m_AnimState = UIPanelAnimState::Idle;
}

void UIPanel::OnInternalDestroying() {
    // Destroyed directly (not through its root): the root lets go of it, so
    // that it never holds a panel without a canvas.
    if (m_ParentUIRoot && m_ParentUIRoot->Holds(*this)) {
        m_ParentUIRoot->DropDestroyed(*this);
        UIManager::GetInstance().SetFocusDirty();
    }
    // The blocker is unbound while the panel still has its reference. The base teardown comes
    // last, after the panel has let go of its own components.
    if (m_PanelBlocker) m_PanelBlocker->Unbind();
    m_ParentUIRoot = nullptr;
    m_Canvas = nullptr;
    m_GraphicRaycaster = nullptr;
    m_CanvasGroup = nullptr;
    m_PanelBlocker = nullptr;
    UIView::OnInternalDestroying();
}

// With an automatic animation, onFinish runs when the behaviour reports the end. Otherwise the
// panel is Idle at once and onFinish runs before this returns, so callers must cope with both
// timings.
void UIPanel::PlayOpenAnim(const engine::Action<>& onFinish) {
    auto behaviour = panelBehaviour();
    if (behaviour && behaviour->ExistValidAnimator() && behaviour->openAnimPlayMode() == UIPanelOpenAnimPlayMode::AutoPlay) {
        m_AnimState = UIPanelAnimState::Opening;
        std::weak_ptr<UIView> weak = shared_from_this();
        behaviour->PlayOpenAnim(engine::Action<>([weak, onFinish] {
            auto self = std::static_pointer_cast<UIPanel>(weak.lock());
            // A close that began during the open animation keeps its own state.
            if (self && self->m_AnimState == UIPanelAnimState::Opening) self->m_AnimState = UIPanelAnimState::Idle;
            if (onFinish) onFinish();
        }));
        return;
    }
    m_AnimState = UIPanelAnimState::Idle;
    if (onFinish) onFinish();
}

// Closed is set before onFinish runs, so the destruction that Close chains on sees a finished
// animation. Without an automatic animation all of this happens inside the call.
void UIPanel::PlayCloseAnim(const engine::Action<>& onFinish) {
    auto behaviour = panelBehaviour();
    if (behaviour && behaviour->ExistValidAnimator() && behaviour->closeAnimPlayMode() == UIPanelCloseAnimPlayMode::AutoPlay) {
        m_AnimState = UIPanelAnimState::Closing;
        std::weak_ptr<UIView> weak = shared_from_this();
        behaviour->PlayCloseAnim(engine::Action<>([weak, onFinish] {
            if (auto self = std::static_pointer_cast<UIPanel>(weak.lock())) self->m_AnimState = UIPanelAnimState::Closed;
            if (onFinish) onFinish();
        }));
        return;
    }
    m_AnimState = UIPanelAnimState::Closed;
    if (onFinish) onFinish();
}

// The order is close animation, Destroy, then the caller's onFinish. If the panel object is
// already gone when the animation ends, Destroy is skipped but onFinish still runs.
void UIPanel::Close(const engine::Action<>& onFinish) {
    std::weak_ptr<UIView> weak = shared_from_this();
    PlayCloseAnim(engine::Action<>([weak, onFinish] {
        if (auto self = weak.lock()) self->Destroy();
        if (onFinish) onFinish();
    }));
}

// Needs the canvas that OnInternalCreating finds or adds, so it may be called only between the
// build and the destruction.
void UIPanel::SetSortingOrder(int32_t sortingOrder) {
    m_Canvas->SetSortingLayerName(Config::kUISortingLayerName);
    m_Canvas->SetSortingOrder(sortingOrder);
}

void UIPanel::SetSiblingIndex(int32_t siblingIndex) { gameObject()->transform()->SetSiblingIndex(siblingIndex); }

// Hiding works through the canvas group and leaves the object active. Every state but Hidden
// counts as visible, so showing a Refreshing panel does nothing and keeps it Refreshing.
void UIPanel::SetVisible(bool visible) {
    const bool isVisible = m_ShowState != UIPanelShowState::Hidden;
    if (isVisible == visible) return;
    if (!m_CanvasGroup) {
        m_CanvasGroup = gameObject()->GetComponent<engine::CanvasGroup>();
        if (!m_CanvasGroup) m_CanvasGroup = gameObject()->AddComponent<engine::CanvasGroup>();
    }
    m_CanvasGroup->SetAlpha(visible ? 1.0f : 0.0f);
    m_CanvasGroup->SetInteractable(visible);
    m_CanvasGroup->SetBlocksRaycasts(visible);
    // Showing ends in Idle even if the panel was Refreshing when it was hidden. The state changes
    // before the hook, so OnVisibleChanged reads the new one.
    m_ShowState = visible ? UIPanelShowState::Idle : UIPanelShowState::Hidden;
    OnVisibleChanged(visible);
}

void UIPanel::TrySetBackground() {
    auto behaviour = panelBehaviour();
    if (!behaviour || !behaviour->hasBg()) return;
    m_PanelBlocker = UIBlocker::Create();
    // The click type is read once here and captured; changing the setting later does not alter
    // this blocker's reaction.
    const auto type = behaviour->bgClickEventType();
    // The panel owns the blocker, and the blocker may keep the reaction. A strong capture would
    // close that circle and keep both alive.
    std::weak_ptr<UIView> weak = shared_from_this();
    auto react = [weak, type] {
        if (auto self = std::static_pointer_cast<UIPanel>(weak.lock())) self->OnBlockerClicked(type);
    };
    auto parent = rectTransform();
    switch (type) {
    case UIPanelBgClickEventType::PassThrough:
        m_PanelBlocker->Bind(parent, behaviour->bgTexture(), behaviour->bgColor(), true, nullptr);
        break;
    case UIPanelBgClickEventType::DontRespone:
        m_PanelBlocker->Bind(parent, behaviour->bgTexture(), behaviour->bgColor(), false, nullptr);
        break;
    case UIPanelBgClickEventType::CloseSelf:
    case UIPanelBgClickEventType::DestorySelf:
    case UIPanelBgClickEventType::Custom:
        m_PanelBlocker->Bind(parent, behaviour->bgTexture(), behaviour->bgColor(), false, engine::Action<>(react));
        break;
    default:
        // Never bound, so no background shows; kept (inactive) under the
        // panel so that it goes with the panel's object.
        m_PanelBlocker->transform()->SetParent(parent, false);
        break;
    }
}

// Clicks on a panel that is Initing, Refreshing or Hidden are dropped, not stored for later.
void UIPanel::OnBlockerClicked(UIPanelBgClickEventType type) {
    if (!isAlive() || m_ShowState != UIPanelShowState::Idle) return;
    switch (type) {
    case UIPanelBgClickEventType::CloseSelf:
    case UIPanelBgClickEventType::DestorySelf:
        // A panel whose close is already running has left its root: a second
        // click changes nothing (instead of raising not-found into the input).
        if (!m_ParentUIRoot || !m_ParentUIRoot->Holds(*this)) return;
        if (type == UIPanelBgClickEventType::CloseSelf) CloseSelf(nullptr);
        else DestroySelf();
        break;
    case UIPanelBgClickEventType::Custom:
        OnBackgroundClicked();
        break;
    default:
        break;
    }
}

void UIPanel::SetFocus(bool got) {
    m_IsFocusing = got;
    OnFocusChanged(got);
}

// Makes no check of the show state and expects a behaviour to be present, so the caller must have
// chosen a suitable panel. DontCheck and DontRespone both do nothing here; they differ only in
// whether the key is passed further down.
void UIPanel::DoEscPress() {
    switch (panelBehaviour()->escPressEventType()) {
    case UIPanelEscPressEventType::CloseSelf: CloseSelf(nullptr); break;
    case UIPanelEscPressEventType::DestorySelf: DestroySelf(); break;
    case UIPanelEscPressEventType::Custom: OnEscButtonPressed(); break;
    default: break;
    }
}

// Tells two failures apart: no root at all, as after destruction, and a root that has already let
// this panel go.
UIRoot& UIPanel::HoldingRoot() const {
    if (!m_ParentUIRoot) throw engine::InvalidOperationException("UIPanel \"" + panelId() + "\" belongs to no root");
    // A closing panel has left its root, and a new panel may hold its id
    // there by now: what this panel asks for itself must never reach that one.
    if (!m_ParentUIRoot->Holds(*this))
        throw engine::KeyNotFoundException("UIRoot \"" + m_ParentUIRoot->rootId() + "\" no longer holds the panel \"" +
                                           panelId() + "\" (it is closing)");
    return *m_ParentUIRoot;
}

// When no close animation plays, the panel is already destroyed when this returns, and its canvas
// is null.
void UIPanel::CloseSelf(const engine::Action<>& onFinish) { HoldingRoot().ClosePanel(panelId(), onFinish); }
void UIPanel::DestroySelf() { HoldingRoot().DestroyPanel(panelId()); }
void UIPanel::SetSelfVisible(bool visible) { HoldingRoot().SetPanelVisible(panelId(), visible); }

} // namespace vela
