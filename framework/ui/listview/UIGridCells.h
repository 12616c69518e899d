#pragma once
// UIGridCells<Cell>: typed cells for a UIGridView. `Cell` is the game's small
// type that holds what one cell object shows (its texts, images...); it is
// made once per cell object, when the grid view makes that object, and the
// fill callback gets the index and that cell, whichever object the grid view
// reuses for the index. No lookup by name happens while the list scrolls.
//
//   struct LevelCell {
//       explicit LevelCell(const std::shared_ptr<engine::RectTransform>& cell)
//           : name(vela::CellPart<engine::Text>(cell, "Name")) {}
//       std::shared_ptr<engine::Text> name;
//   };
//   vela::UIGridCells<LevelCell> m_Cells;                          // a member of the panel
//   m_Cells.Init(grid, templateCell, [this](int index, LevelCell& cell) { cell.name->SetText(Name(index)); });
//   grid->StartShow(500, false);
//
// New cell objects are active clones of the template's object, as with
// UIGridView::Init(template, show). The callbacks hold the cells weakly: once
// the UIGridCells is gone, a grid view that still scrolls fills nothing.
#include "framework/ui/listview/UIGridView.h"

#include "engine/core/Errors.h"
#include "engine/core/GameObject.h"
#include "engine/assets/ObjectTemplates.h"
#include "engine/ui/RectTransform.h"

#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>

namespace vela {

// The component T of the cell's child object at `path` ("Label", "Icon/Frame");
// throws engine::KeyNotFoundException naming the path when there is none.
template <class T>
std::shared_ptr<T> CellPart(const std::shared_ptr<engine::RectTransform>& cell, const std::string& path) {
    auto child = cell ? cell->Find(path) : nullptr;
    std::shared_ptr<T> part = child ? child->gameObject()->template GetComponent<T>() : nullptr;
    if (!part) throw engine::KeyNotFoundException("the list cell has no \"" + path + "\" with the component it needs");
    return part;
}

template <class Cell>
class UIGridCells {
public:
    using Fill = std::function<void(int index, Cell& cell)>;

    // Makes `grid` create its cells from `templateCell` and show each index through `fill`.
    void Init(const std::shared_ptr<UIGridView>& grid, const std::shared_ptr<engine::RectTransform>& templateCell, Fill fill) {
        if (!engine::IsAlive(grid)) throw engine::ArgumentNullException("UIGridCells.Init: no grid view");
        if (!engine::IsAlive(templateCell)) throw engine::ArgumentNullException("UIGridCells.Init: no template cell");
        if (!fill) throw engine::ArgumentNullException("UIGridCells.Init: no fill callback");
        m_State = std::make_shared<State>();
        m_State->fill = std::move(fill);
        std::weak_ptr<State> weakState = m_State;
        std::weak_ptr<engine::RectTransform> weakTemplate = templateCell;
        std::weak_ptr<UIGridView> weakGrid = grid;
        UIGridView::CreateCell create([weakState, weakTemplate](int) -> std::shared_ptr<engine::RectTransform> {
            auto source = weakTemplate.lock();
            if (!engine::IsAlive(source)) throw engine::InvalidOperationException("UIGridCells: the template cell is gone");
            auto copy = engine::Instantiate(source->gameObject());
            copy->SetActive(true); // a template cell is usually kept hidden
            auto rect = std::dynamic_pointer_cast<engine::RectTransform>(copy->transform());
            auto state = weakState.lock();
            if (!state) return rect; // nothing fills it any more
            std::unique_ptr<Cell> cell;
            try {
                cell = std::make_unique<Cell>(rect);
            } catch (...) {
                engine::Object::DestroyImmediate(copy); // no half-made cell is left in the scene
                throw;
            }
            state->cells.emplace(rect.get(), Entry{rect, std::move(cell)});
            return rect;
        });
        UIGridView::ShowCell show([weakState, weakGrid](int index) {
            auto state = weakState.lock();
            auto view = weakGrid.lock();
            if (!state || !view) return;
            auto rect = view->GetCellRT(index);
            auto it = state->cells.find(rect.get());
            if (it == state->cells.end()) throw engine::InvalidOperationException("UIGridCells: a cell the grid view did not make here");
            state->fill(index, *it->second.cell);
        });
        grid->Init(templateCell, std::move(create), std::move(show));
    }

    // The cell shown for `index`, or nullptr when it is not shown.
    Cell* Find(const std::shared_ptr<UIGridView>& grid, int index) const {
        std::shared_ptr<engine::RectTransform> rect;
        if (!m_State || !grid || !grid->TryGetCellRT(index, rect)) return nullptr;
        auto it = m_State->cells.find(rect.get());
        return it == m_State->cells.end() ? nullptr : it->second.cell.get();
    }
    // Cell objects made so far (shown and waiting for reuse).
    size_t madeCount() const { return m_State ? m_State->cells.size() : 0; }

private:
    struct Entry {
        std::shared_ptr<engine::RectTransform> object; // keeps the key's object, so the key is never reused
        std::unique_ptr<Cell> cell;
    };
    struct State {
        Fill fill;
        std::unordered_map<const engine::RectTransform*, Entry> cells;
    };
    std::shared_ptr<State> m_State;
};

} // namespace vela
