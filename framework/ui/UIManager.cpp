/*
 * Owns the UI roots and, across all of them, answers which panel is on top, passes on Escape and
 * decides which panels have focus. Queries collect panels from the roots through a filter and sort
 * them by canvas order. Update runs from an updater behaviour: it handles Escape first, then
 * recomputes focus if the dirty flag is set. Focus is worked out as a new list and compared with
 * the old one, so only differences are notified.
 */
#include "framework/ui/UIManager.h"

#include "framework/core/Config.h"

#include "engine/core/Errors.h"
#include "engine/core/GameObject.h"
#include "engine/ui/Camera.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Input.h"

#include <algorithm>

namespace vela {

UIManager& UIManager::GetInstance() { return Singleton<UIManager>::GetInstance(); }

UIManager::UIManager() {
    auto canvasObject = engine::GameObject::Find(Config::kUICanvasPath);
    m_UICanvas = canvasObject ? canvasObject->GetComponent<engine::Canvas>() : nullptr;
    if (!m_UICanvas)
        throw engine::InvalidOperationException(std::string("UIManager: the scene has no \"") + Config::kUICanvasPath +
                                                "\" with a canvas");
    // Unlike the canvas, the camera is optional: without its object the constructor goes on.
    if (auto cameraObject = engine::GameObject::Find(Config::kUICameraPath))
        m_UICamera = cameraObject->GetComponent<engine::Camera>();
    m_UmBehaviour = UpdateBehaviour::Create<UIManagerUpdater>("UIManagerUpdater", true);
    // Subscribed last, after the canvas check that can throw, so a failed construction leaves no
    // callback to this object.
    m_UmBehaviour->onUpdate.Add(engine::Action<>::Bind<&UIManager::Update>(this));
}

UIRoot& UIManager::CreateRoot(const std::string& rootId, int32_t startOrder, int32_t endOrder) {
    if (m_RootDict.ContainsKey(rootId))
        throw engine::DuplicateKeyException("UIManager already has a root \"" + rootId + "\"");
    auto root = std::make_shared<UIRoot>(rootId, startOrder, endOrder);
    m_RootDict.Add(rootId, root);
    return *root;
}

UIRoot& UIManager::GetRoot(const std::string& rootId) const {
    if (const auto* root = m_RootDict.Find(rootId)) return **root;
    throw engine::KeyNotFoundException("UIManager has no root \"" + rootId + "\"");
}

// Hidden panels are offered to the filter too; a caller that does not want them must reject them.
std::vector<std::shared_ptr<UIPanel>> UIManager::FilterPanels(const PanelFilter& filterFunc) const {
    std::vector<std::shared_ptr<UIPanel>> out;
    for (const auto& [id, root] : m_RootDict)
        for (const auto& [panelId, panel] : root->panelDict())
            if (filterFunc(panel)) out.push_back(panel);
    return out;
}

std::vector<std::shared_ptr<UIPanel>> UIManager::SortedByOrder(const PanelFilter& filterFunc) const {
    auto panels = FilterPanels(filterFunc);
    // Ascending, so the topmost panel is at the back. The stable sort keeps panels of equal order
    // as they were collected, and the last of them counts as topmost.
    std::stable_sort(panels.begin(), panels.end(), [](const auto& a, const auto& b) {
        return a->canvas()->sortingOrder() < b->canvas()->sortingOrder();
    });
    return panels;
}

std::shared_ptr<UIPanel> UIManager::FilterTopestPanel(const PanelFilter& filterFunc) const {
    auto panels = SortedByOrder(filterFunc);
    return panels.empty() ? nullptr : panels.back();
}

std::shared_ptr<UIPanel> UIManager::GetTopestPanel() const {
    return FilterTopestPanel([](const auto& p) { return p->showState() != UIPanelShowState::Hidden; });
}

bool UIManager::IsFocusing(const std::shared_ptr<UIPanel>& panel) const {
    return std::find(m_FocusingPanels.begin(), m_FocusingPanels.end(), panel) != m_FocusingPanels.end();
}

void UIManager::DestroyAllPanels(bool clearUIViewGlobalEvents) {
    if (clearUIViewGlobalEvents) UIView::ClearGlobalEvents();
    // The sorted list shares ownership of the panels, so they stay valid while the roots drop
    // them, lowest order first.
    auto panels = SortedByOrder([](const auto&) { return true; });
    for (const auto& panel : panels) {
        // A destroyed hook may already have taken a later panel away.
        UIRoot* root = panel->parentUIRoot();
        if (root && root->Holds(*panel)) root->DestroyPanel(panel->panelId());
    }
}

void UIManager::Update() {
    if (engine::Input::GetKeyDown(engine::KeyCode::Escape)) {
        // Panels set to DontCheck are looked through: with one at order 20 over a checking panel
        // at order 10, the lower one is chosen.
        auto top = FilterTopestPanel([](const auto& p) {
            return p->showState() != UIPanelShowState::Hidden &&
                   p->panelBehaviour()->escPressEventType() != UIPanelEscPressEventType::DontCheck;
        });
        // Leaving here also skips the focus pass for this frame; the dirty flag stays set, so a
        // later Update does it.
        if (!top || top->showState() != UIPanelShowState::Idle) return;
        top->DoEscPress();
    }
    if (m_IsFocuseDirty) ClacFocus();
}

void UIManager::ClacFocus() {
    // Cleared before any callback runs, so a request made during this pass is kept for the next
    // Update.
    m_IsFocuseDirty = false;
    auto panels = SortedByOrder([](const auto& p) { return p->showState() != UIPanelShowState::Hidden; });
    m_TempNewFocusingPanels.clear();
    // Walks from the top down. For DontGet, Get, Get the first is skipped, the second gets focus
    // and ends the walk, and the third gets none.
    for (auto it = panels.rbegin(); it != panels.rend(); ++it) {
        const auto type = (*it)->panelBehaviour()->getFocusType();
        if (type == UIPanelGetFocusType::DontGet) continue;
        m_TempNewFocusingPanels.push_back(*it);
        if (type == UIPanelGetFocusType::Get) break;
    }
    auto contains = [](const std::vector<std::shared_ptr<UIPanel>>& list, const std::shared_ptr<UIPanel>& p) {
        return std::find(list.begin(), list.end(), p) != list.end();
    };
    // Losses are reported before gains, from the lowest panel up since the list is topmost first.
    // The local copy keeps the panel alive during its callback.
    for (size_t i = m_FocusingPanels.size(); i-- > 0;) {
        auto panel = m_FocusingPanels[i];
        if (contains(m_TempNewFocusingPanels, panel)) continue;
        if (panel->panelId().empty()) continue; // destroyed since the last pass
        panel->SetFocus(false);
    }
    for (size_t i = 0; i < m_TempNewFocusingPanels.size(); ++i) {
        auto panel = m_TempNewFocusingPanels[i];
        // Destroyed by a focus callback earlier in this pass: no focus for it.
        if (!panel->isAlive()) continue;
        if (!contains(m_FocusingPanels, panel)) panel->SetFocus(true);
    }
    // Nor a place in the list, wherever in the pass it was destroyed.
    std::erase_if(m_TempNewFocusingPanels, [](const auto& p) { return !p->isAlive(); });
    // Until this swap IsFocusing answers from the old list, even inside the focus callbacks above.
    // Clearing afterwards releases the panels that lost focus.
    std::swap(m_FocusingPanels, m_TempNewFocusingPanels);
    m_TempNewFocusingPanels.clear();
}

} // namespace vela
