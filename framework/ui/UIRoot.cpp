/*
 * Keeps panels by id and leads them through their life: AddPanel builds, orders, registers and
 * notifies, while ClosePanel and DestroyPanel unregister first and then tear down. Membership in
 * m_PanelDict is what counts as being held, and Holds tests it for one exact object. Because a
 * leaving panel is unregistered before its teardown, its id is free for a new panel even while the
 * old one still animates. Changes to the set or to visibility mark the manager's focus dirty
 * instead of computing it here.
 */
#include "framework/ui/UIRoot.h"

#include "framework/ui/UIManager.h"

#include "engine/core/Debug.h"
#include "engine/core/Errors.h"
#include "engine/core/Format.h"
#include "engine/ui/Canvas.h"

#include <limits>

namespace vela {

UIRoot::UIRoot(std::string rootId, int32_t startOrder, int32_t endOrder)
    : m_RootId(std::move(rootId)), m_StartOrder(startOrder), m_EndOrder(endOrder) {}

// On any failure the panel is discarded and the exception goes on to the caller.
void UIRoot::AddPanel(const std::shared_ptr<UIPanel>& panel, const std::string& panelId, const std::string& templatePath,
                      int32_t sortingOrder) {
    if (ExistPanel(panelId))
        throw engine::DuplicateKeyException("UIRoot \"" + m_RootId + "\" already has a panel \"" + panelId + "\"");
    try {
        panel->Create(panelId, this, templatePath);
    } catch (...) {
        panel->Discard();
        throw;
    }
    // A build hook may have opened another panel under the same id: that one
    // stays, this one is refused with nothing of it left behind.
    if (ExistPanel(panelId)) {
        panel->Discard();
        throw engine::DuplicateKeyException("UIRoot \"" + m_RootId + "\" already has a panel \"" + panelId +
                                            "\" (opened while this one was being built)");
    }
    panel->SetSortingOrder(sortingOrder);
    // Computed before the panel is added to the dictionary, and counts only panels already
    // registered.
    panel->SetSiblingIndex(GetCurrentSiblingIndex(sortingOrder));
    // Registered before NotifyCreated, so the created hooks can already find, hide or close the
    // panel through its root.
    m_PanelDict.Add(panelId, panel);
    try {
        panel->NotifyCreated();
    } catch (...) {
        // A panel whose created hooks failed is not left registered half made.
        if (const auto* held = m_PanelDict.Find(panelId); held && *held == panel) m_PanelDict.Remove(panelId);
        panel->Discard();
        UIManager::GetInstance().SetFocusDirty();
        throw;
    }
    UIManager::GetInstance().SetFocusDirty();
}

// The next order leaves room for the top panel's thickness: a top order of 100 with thickness 5
// gives 106. An empty root starts at m_StartOrder.
int32_t UIRoot::GetIncrementedSortingOrder() const {
    std::shared_ptr<UIPanel> top;
    for (const auto& [id, panel] : m_PanelDict)
        if (!top || panel->canvas()->sortingOrder() > top->canvas()->sortingOrder()) top = panel;
    if (!top) return m_StartOrder;
    // Summed in 64 bits so that an overflow can be seen: 2147483647 with thickness 0 gives
    // 2147483648, which is refused below.
    const int64_t next = int64_t{top->canvas()->sortingOrder()} + top->panelBehaviour()->thickness() + 1;
    if (next > std::numeric_limits<int32_t>::max() || next < std::numeric_limits<int32_t>::min())
        throw engine::InvalidOperationException(engine::Format(
            "UIRoot \"{0}\": the next sorting order ({1}) does not fit a canvas sorting order", m_RootId, next));
    // The end order is a soft limit: with an end of 999, order 1000 is logged and still returned.
    if (next > m_EndOrder)
        engine::Debug::Log(engine::LogType::Warning,
                           engine::Format("UIRoot \"{0}\": sorting order {1} passes the root's end order {2}", m_RootId,
                                          next, m_EndOrder));
    return static_cast<int32_t>(next);
}

// Panels of all roots are counted because they share the UI canvas as parent. With orders 100, 101
// and 200 present, a panel at 150 gets index 2. Equal orders are not counted, so a newcomer goes
// before its equals.
int32_t UIRoot::GetCurrentSiblingIndex(int32_t sortingOrder) const {
    int32_t below = 0;
    for (const auto& [rootId, root] : UIManager::GetInstance().rootDict())
        for (const auto& [id, panel] : root->m_PanelDict)
            if (panel->canvas()->sortingOrder() < sortingOrder) ++below;
    return below;
}

// The copied pointer keeps the panel alive after the dictionary drops it. An unknown id throws in
// GetPanel before anything has changed.
std::shared_ptr<UIPanel> UIRoot::TakePanel(const std::string& panelId) {
    auto panel = GetPanel(panelId);
    m_PanelDict.Remove(panelId);
    return panel;
}

// The callback may run before Close returns, when no animation plays, or some frames later. Either
// way the panel is destroyed first, then notified, and onFinish comes last.
void UIRoot::ClosePanel(const std::string& panelId, const engine::Action<>& onFinish) {
    auto panel = TakePanel(panelId);
    // The close sequence owns the panel from here until it has finished.
    panel->Close(engine::Action<>([panel, onFinish] {
        panel->NotifyDestroyed();
        if (onFinish) onFinish();
    }));
    UIManager::GetInstance().SetFocusDirty();
}

// The local pointer keeps the object valid for NotifyDestroyed after its view is destroyed.
void UIRoot::DestroyPanel(const std::string& panelId) {
    auto panel = TakePanel(panelId);
    panel->Destroy();
    panel->NotifyDestroyed();
    UIManager::GetInstance().SetFocusDirty();
}

void UIRoot::SetPanelVisible(const std::string& panelId, bool visible) {
    GetPanel(panelId)->SetVisible(visible);
    UIManager::GetInstance().SetFocusDirty();
}

std::shared_ptr<UIPanel> UIRoot::GetPanel(const std::string& panelId) const {
    if (const auto* panel = m_PanelDict.Find(panelId)) return *panel;
    throw engine::KeyNotFoundException("UIRoot \"" + m_RootId + "\" has no panel \"" + panelId + "\"");
}

// Serves a panel destroyed directly. One taken out by ClosePanel or DestroyPanel is no longer
// held, so a newer panel under the same id stays untouched.
void UIRoot::DropDestroyed(const UIPanel& panel) {
    if (Holds(panel)) m_PanelDict.Remove(panel.panelId());
}

// Compares addresses, since an equal id alone may belong to a successor.
bool UIRoot::Holds(const UIPanel& panel) const {
    const auto* held = m_PanelDict.Find(panel.panelId());
    return held && held->get() == &panel;
}

// The filter runs during the iteration and must not add or remove panels of this root. The result
// holds its own references, so callers may close panels while walking it.
std::vector<std::shared_ptr<UIPanel>> UIRoot::FilterPanels(const PanelFilter& filterFunc) const {
    std::vector<std::shared_ptr<UIPanel>> out;
    for (const auto& [id, panel] : m_PanelDict)
        if (filterFunc(panel)) out.push_back(panel);
    return out;
}

// Reports a missing panel by code where GetPanel throws; the output is null unless OK is returned.
int32_t UIRoot::LookUpPanel(const std::string& panelId, std::shared_ptr<UIPanel>& panel) const {
    panel = nullptr;
    if (panelId.empty()) return FindCompErrorCode::PANEL_ID_IS_NULL_OR_EMPTY;
    const auto* found = m_PanelDict.Find(panelId);
    if (!found) return FindCompErrorCode::NOT_EXIST_THIS_PANEL;
    panel = *found;
    return FindCompErrorCode::OK;
}

} // namespace vela
