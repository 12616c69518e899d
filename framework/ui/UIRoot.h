#pragma once
// UIRoot: a named group of panels with its own base sorting order. It
// creates panels from templates (each new panel goes above the root's top
// panel by that panel's thickness + 1, or at startOrder in an empty root),
// closes, destroys, shows, hides and finds them. The scene objects of every
// root's panels are children of the one UI canvas; roots are logical only.
// Every create, close, destroy and show or hide marks the focus out of date.
//
//   vela::UIRoot& root = vela::UIManager::GetInstance().CreateRoot("Main", 100, 999);
//   auto main = root.CreatePanel<UIPanelMain>("Prefabs/UIPanelMain.prefab");
//   root.ClosePanel<UIPanelMain>(nullptr);
//
// Unregistered ids are caller errors (KeyNotFoundException); the component
// lookups return FindCompErrorCode values instead.
#include "framework/core/OrderedDictionary.h"
#include "framework/ui/UIFindErrorCode.h"
#include "framework/ui/UIPanel.h"

#include "engine/core/Delegate.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace vela {

class UIRoot {
public:
    using PanelDict = OrderedDictionary<std::string, std::shared_ptr<UIPanel>>;
    using PanelFilter = std::function<bool(const std::shared_ptr<UIPanel>&)>;

    UIRoot(std::string rootId, int32_t startOrder, int32_t endOrder);
    UIRoot(const UIRoot&) = delete;
    UIRoot& operator=(const UIRoot&) = delete;

    const std::string& rootId() const { return m_RootId; }
    int32_t startOrder() const { return m_StartOrder; }
    // The upper end of the range as the creator states it; orders past it are
    // given all the same, with a warning in the log.
    int32_t endOrder() const { return m_EndOrder; }
    const PanelDict& panelDict() const { return m_PanelDict; }

    // Builds a panel of class T from the template, gives it the sorting order
    // and its place among the canvas's children, registers it and sends the
    // created notification. A duplicate id is refused before anything is built;
    // a failure while building leaves nothing registered and nothing behind.
    template <class T>
    std::shared_ptr<T> CreatePanel(const std::string& panelId, const std::string& templatePath, int32_t sortingOrder) {
        auto panel = std::make_shared<T>();
        AddPanel(panel, panelId, templatePath, sortingOrder);
        return panel;
    }
    template <class T>
    std::shared_ptr<T> CreatePanel(const std::string& panelId, const std::string& templatePath) {
        return CreatePanel<T>(panelId, templatePath, GetIncrementedSortingOrder());
    }
    template <class T>
    std::shared_ptr<T> CreatePanel(const std::string& templatePath, int32_t sortingOrder) {
        return CreatePanel<T>(ViewClassName<T>(), templatePath, sortingOrder);
    }
    template <class T>
    std::shared_ptr<T> CreatePanel(const std::string& templatePath) {
        return CreatePanel<T>(ViewClassName<T>(), templatePath);
    }

    // Takes the panel out of the root at once and closes it with its close
    // animation; `onFinish` (may be null) runs once it is gone.
    void ClosePanel(const std::string& panelId, const engine::Action<>& onFinish);
    template <class T>
    void ClosePanel(const engine::Action<>& onFinish) { ClosePanel(ViewClassName<T>(), onFinish); }
    // Destroys the panel at once, without animation.
    void DestroyPanel(const std::string& panelId);
    template <class T>
    void DestroyPanel() { DestroyPanel(ViewClassName<T>()); }
    void SetPanelVisible(const std::string& panelId, bool visible);
    template <class T>
    void SetPanelVisible(bool visible) { SetPanelVisible(ViewClassName<T>(), visible); }

    std::shared_ptr<UIPanel> GetPanel(const std::string& panelId) const;
    // The panel if it is a T, null if it is of another class.
    template <class T>
    std::shared_ptr<T> GetPanel(const std::string& panelId) const { return std::dynamic_pointer_cast<T>(GetPanel(panelId)); }
    template <class T>
    std::shared_ptr<T> GetPanel() const { return GetPanel<T>(ViewClassName<T>()); }
    bool ExistPanel(const std::string& panelId) const { return m_PanelDict.ContainsKey(panelId); }
    template <class T>
    bool ExistPanel() const { return ExistPanel(ViewClassName<T>()); }
    // Whether this very panel is registered here (a closing one is not).
    bool Holds(const UIPanel& panel) const;
    std::vector<std::shared_ptr<UIPanel>> FilterPanels(const PanelFilter& filterFunc) const;

    template <class T>
    int32_t FindPanelComponent(const std::string& panelId, const std::string& compDefine, std::shared_ptr<T>& comp) const {
        comp = nullptr;
        std::shared_ptr<UIPanel> panel;
        if (int32_t code = LookUpPanel(panelId, panel); code != FindCompErrorCode::OK) return code;
        return panel->FindComponent<T>(compDefine, comp);
    }
    template <class T>
    int32_t FindWidgetComponent(const std::string& panelId, const std::vector<std::string>& widgetIds,
                                const std::string& compDefine, std::shared_ptr<T>& comp) const {
        comp = nullptr;
        std::shared_ptr<UIPanel> panel;
        if (int32_t code = LookUpPanel(panelId, panel); code != FindCompErrorCode::OK) return code;
        return panel->FindWidgetComponent<T>(widgetIds, compDefine, comp);
    }

private:
    friend class UIManager;
    friend class UIPanel;
    // A registered panel destroyed without going through the root.
    void DropDestroyed(const UIPanel& panel);
    void AddPanel(const std::shared_ptr<UIPanel>& panel, const std::string& panelId, const std::string& templatePath,
                  int32_t sortingOrder);
    // Above the root's top panel by its thickness + 1; startOrder when empty.
    int32_t GetIncrementedSortingOrder() const;
    // The number of registered panels of every root drawn below that order.
    int32_t GetCurrentSiblingIndex(int32_t sortingOrder) const;
    int32_t LookUpPanel(const std::string& panelId, std::shared_ptr<UIPanel>& panel) const;
    std::shared_ptr<UIPanel> TakePanel(const std::string& panelId);

    std::string m_RootId;
    int32_t m_StartOrder;
    int32_t m_EndOrder;
    PanelDict m_PanelDict;
};

} // namespace vela
