#pragma once
// UIManager: the process-wide owner of the UI canvas ("UICanvas"), the UI
// camera ("UICamera"), the named roots (UIRoot) and the focus. Its frame
// hook, on the object "UIManagerUpdater" (kept across scene changes), gives
// the Escape key to the topmost visible panel that checks it, as that
// panel's Escape type says, and works the focus out again after a change:
// from the topmost visible panel down, Get takes the focus and stops,
// GetWithOthers takes it and goes on, DontGet is passed over. Panels that
// gain or lose the focus hear it through UIPanel::OnFocusChanged.
//
//   auto& ui = vela::UIManager::GetInstance();     // "UICanvas" and "UICamera" must exist
//   auto& root = ui.CreateRoot("Main", 100, 999);
//   std::shared_ptr<engine::Text> title;
//   int32_t code = ui.FindComponentByPath<engine::Text>("Main/UIPanelMain", "m_Title_Text", title);
#include "framework/core/OrderedDictionary.h"
#include "framework/core/Singleton.h"
#include "framework/core/UpdateBehaviour.h"
#include "framework/ui/UIFindErrorCode.h"
#include "framework/ui/UIRoot.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace engine {
class Camera;
class Canvas;
} // namespace engine

namespace vela {

// The manager's frame hook.
class UIManagerUpdater : public UpdateBehaviour {
public:
    UIManagerUpdater() = default;
};

class UIManager : public Singleton<UIManager> {
public:
    using RootDict = OrderedDictionary<std::string, std::shared_ptr<UIRoot>>;
    using PanelFilter = UIRoot::PanelFilter;

    // The one manager (made on first use; InvalidOperationException while the
    // scene has no "UICanvas" with a canvas).
    static UIManager& GetInstance();

    const std::shared_ptr<engine::Canvas>& uiCanvas() const { return m_UICanvas; }
    const std::shared_ptr<engine::Camera>& uiCamera() const { return m_UICamera; }
    const RootDict& rootDict() const { return m_RootDict; }
    const std::shared_ptr<UIManagerUpdater>& umBehaviour() const { return m_UmBehaviour; }

    // A duplicate id: DuplicateKeyException. Roots are never removed.
    UIRoot& CreateRoot(const std::string& rootId, int32_t startOrder, int32_t endOrder);
    // An unknown id: KeyNotFoundException.
    UIRoot& GetRoot(const std::string& rootId) const;
    bool ExistRoot(const std::string& rootId) const { return m_RootDict.ContainsKey(rootId); }

    // Registered panels of every root; no order is promised.
    std::vector<std::shared_ptr<UIPanel>> FilterPanels(const PanelFilter& filterFunc) const;
    // The passing panel with the highest sorting order; null when none passes.
    std::shared_ptr<UIPanel> FilterTopestPanel(const PanelFilter& filterFunc) const;
    // The topmost panel that is not hidden.
    std::shared_ptr<UIPanel> GetTopestPanel() const;
    // Whether the panel held the focus after the last focus pass.
    bool IsFocusing(const std::shared_ptr<UIPanel>& panel) const;
    // The focused panels after the last pass, topmost first.
    const std::vector<std::shared_ptr<UIPanel>>& focusingPanels() const { return m_FocusingPanels; }

    // Destroys every registered panel, lowest sorting order first; with
    // `clearUIViewGlobalEvents` the views' global events are emptied first.
    void DestroyAllPanels(bool clearUIViewGlobalEvents);

    template <class T>
    int32_t FindPanelComponent(const std::string& rootId, const std::string& panelId, const std::string& compDefine,
                               std::shared_ptr<T>& comp) const {
        comp = nullptr;
        const auto* root = m_RootDict.Find(rootId);
        if (!root) return FindCompErrorCode::NOT_EXIST_THIS_ROOT;
        return (*root)->FindPanelComponent<T>(panelId, compDefine, comp);
    }
    template <class T>
    int32_t FindWidgetComponent(const std::string& rootId, const std::string& panelId,
                                const std::vector<std::string>& widgetIds, const std::string& compDefine,
                                std::shared_ptr<T>& comp) const {
        comp = nullptr;
        const auto* root = m_RootDict.Find(rootId);
        if (!root) return FindCompErrorCode::NOT_EXIST_THIS_ROOT;
        return (*root)->FindWidgetComponent<T>(panelId, widgetIds, compDefine, comp);
    }
    // "rootId/panelId[/widgetId...]" and the member name.
    template <class T>
    int32_t FindComponentByPath(const std::string& path, const std::string& compDefine, std::shared_ptr<T>& comp) const {
        comp = nullptr;
        if (path.empty()) return FindCompErrorCode::VIEW_PATH_IS_NULL_OR_EMPTY;
        std::vector<std::string> pieces = UIView::SplitPath(path);
        if (pieces.size() < 2) return FindCompErrorCode::VIEW_PATH_IS_TOO_SHORT;
        if (pieces.size() == 2) return FindPanelComponent<T>(pieces[0], pieces[1], compDefine, comp);
        std::vector<std::string> widgetIds(pieces.begin() + 2, pieces.end());
        return FindWidgetComponent<T>(pieces[0], pieces[1], widgetIds, compDefine, comp);
    }

    // The focus is worked out again in the next frame.
    void SetFocusDirty() { m_IsFocuseDirty = true; }
    bool isFocusDirty() const { return m_IsFocuseDirty; }

private:
    friend class Singleton<UIManager>;
    UIManager();

    // The per-frame work: the Escape key, then the focus pass when due.
    void Update();
    void ClacFocus();
    std::vector<std::shared_ptr<UIPanel>> SortedByOrder(const PanelFilter& filterFunc) const;

    std::shared_ptr<engine::Canvas> m_UICanvas;
    std::shared_ptr<engine::Camera> m_UICamera;
    RootDict m_RootDict;
    bool m_IsFocuseDirty = false;
    std::vector<std::shared_ptr<UIPanel>> m_FocusingPanels;
    std::vector<std::shared_ptr<UIPanel>> m_TempNewFocusingPanels;
    std::shared_ptr<UIManagerUpdater> m_UmBehaviour;
};

} // namespace vela
