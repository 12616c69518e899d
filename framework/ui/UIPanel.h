#pragma once
// UIPanel: the base of every panel class of the game. A panel is a full-screen
// view of one root (UIRoot), built from a template whose top object carries a
// UIPanelBehaviour with its settings. It draws through its own canvas at the
// sorting order its root gives it, may lay a background blocker under its
// content, plays "open" when created and "close" when closed (through the
// animator of its object, waiting for the clip's length on the scaled clock),
// and reacts to the Escape key and to background clicks as its settings say,
// only while its show state is Idle.
//
//   class UIPanelSettings : public vela::UIPanel {
//       void OnBindCompsAndEvents() override { BindEvent(GetComponentByName<engine::Button>("BtnClose")); }
//       void OnClicked(const std::shared_ptr<engine::Button>&) override { CloseSelf(nullptr); }
//   };
//   root.CreatePanel<UIPanelSettings>("Prefabs/UIPanelSettings.prefab");
#include "framework/ui/UIPanelBehaviour.h"
#include "framework/ui/UIPanelTypes.h"
#include "framework/ui/UIView.h"

#include "engine/core/Delegate.h"

#include <memory>
#include <string>

namespace engine {
class Canvas;
class CanvasGroup;
class GraphicRaycaster;
} // namespace engine

namespace vela {

class UIBlocker;
class UIRoot;

class UIPanel : public UIView {
public:
    UIRoot* parentUIRoot() const { return m_ParentUIRoot; }
    const std::shared_ptr<engine::Canvas>& canvas() const { return m_Canvas; }
    const std::shared_ptr<engine::GraphicRaycaster>& graphicRaycaster() const { return m_GraphicRaycaster; }
    // Made by the first show or hide.
    const std::shared_ptr<engine::CanvasGroup>& canvasGroup() const { return m_CanvasGroup; }
    // The background blocker; for the framework (and its tests).
    const std::shared_ptr<UIBlocker>& panelBlocker() const { return m_PanelBlocker; }
    bool isFocusing() const { return m_IsFocusing; }
    UIPanelShowState showState() const { return m_ShowState; }
    UIPanelAnimState animState() const { return m_AnimState; }
    const std::string& panelId() const { return viewId(); }
    std::shared_ptr<UIPanelBehaviour> panelBehaviour() const {
        return std::dynamic_pointer_cast<UIPanelBehaviour>(viewBehaviour());
    }

    // Framework (the root and the manager call these).
    void Create(const std::string& panelId, UIRoot* uiRoot, const std::string& templatePath);
    // Plays the close animation, destroys the view, then calls `onFinish`.
    void Close(const engine::Action<>& onFinish);
    void SetSortingOrder(int32_t sortingOrder);
    void SetSiblingIndex(int32_t siblingIndex);
    void SetVisible(bool visible);
    void TrySetBackground();
    void SetFocus(bool got);
    void DoEscPress();

    // For panel classes: through the root, so that the focus is worked out
    // again. They act on this panel only: once it has left its root (while
    // its close runs) they raise KeyNotFoundException, as the root does for
    // an id it does not hold, even when a new panel has taken the same id.
    void CloseSelf(const engine::Action<>& onFinish);
    void DestroySelf();
    void SetSelfVisible(bool visible);
    template <class T>
    std::shared_ptr<T> GetComponentByName(const std::string& name) const { return UIView::GetComponentByName<T>(name); }

protected:
    // Overridable; the base plays the behaviour's animation when the panel has
    // a valid animator and the play mode is AutoPlay.
    virtual void PlayOpenAnim(const engine::Action<>& onFinish);
    virtual void PlayCloseAnim(const engine::Action<>& onFinish);
    virtual void OnVisibleChanged(bool visible) { (void)visible; }
    virtual void OnFocusChanged(bool got) { (void)got; }
    virtual void OnBackgroundClicked() {}
    virtual void OnEscButtonPressed() {}

    void OnInternalCreating() override;
    void OnInternalCreated() override;
    void OnInternalDestroying() override;

    void SetShowState(UIPanelShowState state) { m_ShowState = state; }
    void SetAnimState(UIPanelAnimState state) { m_AnimState = state; }

private:
    using UIView::Create;
    // The root, while it still holds this very panel.
    UIRoot& HoldingRoot() const;
    // The background's click reaction: only on an Idle panel that its root still holds.
    void OnBlockerClicked(UIPanelBgClickEventType type);

    UIRoot* m_ParentUIRoot = nullptr;
    std::shared_ptr<engine::Canvas> m_Canvas;
    std::shared_ptr<engine::GraphicRaycaster> m_GraphicRaycaster;
    std::shared_ptr<engine::CanvasGroup> m_CanvasGroup;
    std::shared_ptr<UIBlocker> m_PanelBlocker;
    bool m_IsFocusing = false;
    UIPanelShowState m_ShowState = UIPanelShowState::Initing;
    UIPanelAnimState m_AnimState = UIPanelAnimState::Opening;
};

} // namespace vela
