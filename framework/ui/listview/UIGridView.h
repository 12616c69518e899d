#pragma once
// UIGridView: a scroll view that shows a long list of items as a grid and
// keeps alive only the cells inside the viewport. The owner says how many
// items there are and how to make and fill a cell; on every scroll change the
// grid view works out the visible index range, retires the cells that left
// it onto a reuse stack (inactive) and places and fills the cells that
// entered it, reusing retired cells before it makes new ones. Items are known
// only by their index, 0 .. count - 1.
//
//   grid->Init(templateCell, engine::Action<int>::Bind<&LevelList::FillCell>(this));
//   grid->StartShow(10000, false);
//   // in FillCell(index): grid->GetCellRT(index) is the cell to fill
//
// Cells sit under the content, anchored at its top-left corner; the grid
// view drives their anchored position, anchors and size. Layout settings
// take effect at the next RefreshAll or StartShow; a change of the view's
// size is followed in the frame it is seen.
//
// A list longer than kWindowExtent units along the scroll axis (say, a
// million rows) would put its far rows where a float coordinate cannot tell
// them apart: the content then spans a window of that extent, which the grid
// view moves along the list as the view nears its edges, so every row of even
// a 2^31 - 1 item list is placed and shown exactly. Of such a list the content
// rectangle and the normalized position describe the window, not the list.
//
// The callbacks may call back into the grid view (StartShow, RefreshAll,
// JumpTo): such a call is carried out once the update that called the
// callback has ended, still inside the outer call, so the shown cells never
// get out of step with the visible indexes. Cells without a size (a template
// measured before its layout) show nothing, with a warning, until they have one.
#include "engine/core/Delegate.h"
#include "engine/ui/DrivenRectTransformTracker.h"
#include "engine/ui/layout/LayoutGroup.h"
#include "framework/ui/listview/UIScrollRect.h"

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace vela {

class UIGridView : public UIScrollRect {
public:
    enum class Corner : int32_t { LeftUpper = 0, RightUpper = 1, LeftLower = 2, RightLower = 3 };
    enum class Constraint : int32_t { Flexible = 0, FixedRowCount = 1, FixedColumnCount = 2 };
    enum class Alignment : int32_t { LeftOrUpper = 0, CenterOrMiddle = 1, RightOrLower = 2 };
    using CreateCell = engine::Func<std::shared_ptr<engine::RectTransform>, int>;
    using ShowCell = engine::Action<int>;

    Corner startCorner() const { return m_StartCorner; }
    void SetStartCorner(Corner corner) { if (corner != m_StartCorner) m_StartCorner = corner; }
    Constraint constraint() const { return m_Constraint; }
    void SetConstraint(Constraint constraint) { if (constraint != m_Constraint) m_Constraint = constraint; }
    int32_t constraintCount() const { return m_ConstraintCount; }
    // Counts below 1 store 1.
    void SetConstraintCount(int32_t count);
    engine::Vector2 spacing() const { return m_Spacing; }
    void SetSpacing(engine::Vector2 spacing) { if (!(spacing == m_Spacing)) m_Spacing = spacing; }
    Alignment childAlignment() const { return m_ChildAlignment; }
    void SetChildAlignment(Alignment alignment) { if (alignment != m_ChildAlignment) m_ChildAlignment = alignment; }
    engine::RectOffset padding() const { return m_Padding; }
    void SetPadding(engine::RectOffset padding) { if (padding != m_Padding) m_Padding = padding; }
    // The axis along which a line fills: 1 - the movement axis.
    int startAxis() const { return 1 - axisIndex(); }
    int32_t cellCount() const { return m_CellCount; }
    // Units along the scroll axis above which the content is a window on the list.
    static constexpr double kWindowExtent = 1 << 20;
    // The list's length along the scroll axis, paddings included.
    double listExtent() const { return m_Extent; }
    // How far the content's window starts from the list's start (0 unless the list is longer than a window).
    double windowStart() const { return m_Base; }

    // Cell size and pivot from the template; new cells are active clones of its object.
    void Init(const std::shared_ptr<engine::RectTransform>& templateCellRT, ShowCell onShowCell);
    // Cell size and pivot from the template; new cells from onCreateCell.
    void Init(const std::shared_ptr<engine::RectTransform>& templateCellRT, CreateCell onCreateCell, ShowCell onShowCell);
    void Init(engine::Rect cellRect, engine::Vector2 cellPivot, CreateCell onCreateCell, ShowCell onShowCell);

    // Sets the item count; unless stayPos, puts the content back at its start; then RefreshAll.
    void StartShow(int32_t count, bool stayPos);
    // Recomputes the grid's shape, the content size and the visible set, and fills every visible cell again.
    void RefreshAll();
    // Fills the cell of `index` again if it is shown.
    void TryRefreshCellRT(int index);
    // Calls the show callback for `index` whether or not it is shown.
    void RefreshCellRT(int index);
    bool TryGetCellRT(int index, std::shared_ptr<engine::RectTransform>& cell) const;
    // The shown cell of `index`; throws KeyNotFoundException when it is not shown.
    std::shared_ptr<engine::RectTransform> GetCellRT(int index) const;
    bool IsCellRTShowing(int index) const;
    // Scrolls so that the line of `index` is at the start of the viewport (or the content at its end).
    void JumpTo(int index, bool immediately);

    // The cell's place: its anchored position from the content's top-left corner.
    engine::Vector2 GetCellPos(int index) const;
    int32_t cellsPerMainAxis() const { return m_CellsPerMainAxis; }
    int32_t actualCellCountX() const { return m_ActualCellCountX; }
    int32_t actualCellCountY() const { return m_ActualCellCountY; }
    // The visible indexes after the last update, ascending.
    const std::vector<int>& visibleIndexes() const { return m_OldIndexes; }
    // Retired cells waiting for reuse.
    std::size_t reusableCellCount() const { return m_UnUseCellRTStack.size(); }

protected:
    void Awake() override;
    void OnDisable() override;
    void LateUpdate() override;

    // Runs on every value change of the scroll rect: the cells follow the scroll.
    virtual void OnScrollValueChanged(engine::Vector2 delta);
    // Orders the shown cells among the content's children by descending index.
    virtual void CalcAndSetCellsSblingIndex();

private:
    // What a call from outside asks the cells to do; a call made from inside
    // a callback is kept as pending and run after the current update.
    enum class Pass { None = 0, Update = 1, Refresh = 2 };
    void Run(Pass pass);
    void RefreshPass();
    void UpdatePass();
    // Whether cells of this size and spacing can be laid out at all: a
    // non-positive size or pitch would put every item in view.
    bool CellsCanBeLaidOut() const;
    // Takes the template's size again while the one taken at Init is unusable.
    bool RemeasureTemplate();
    bool windowed() const { return m_Extent > kWindowExtent; }
    int startPadding() const;
    // The distance of the line of `index` from the list's start edge.
    double LineStart(int index) const;
    // Moves the window by `by` units along the list, leaving what is shown in place.
    void ShiftWindow(double by);
    // Moves the window when the view has come near one of its edges.
    void KeepViewInsideWindow();
    void PlaceShownCells();
    bool vertical() const { return movementDirection() == MovementAxis::Vertical; }
    bool upper() const { return m_StartCorner == Corner::LeftUpper || m_StartCorner == Corner::RightUpper; }
    bool right() const { return m_StartCorner == Corner::RightUpper || m_StartCorner == Corner::RightLower; }
    // -1 when the content moves toward negative coordinates as it scrolls toward the far end.
    float scrollSign() const;
    void ResetContent();
    void CalcCellCountOnNaturalAxis();
    void CalcRequiredSpace();
    void SetContentSize();
    void CalcStartOffset();
    void CalcIndexes();
    void RetireDisappeared();
    void ShowAppeared();
    void ReshowStaying();
    void ShowMissingStaying();
    void UpdateVisibleCells();
    std::shared_ptr<engine::RectTransform> GetOrCreateCell(int index);
    void ShowCellAt(int index);

    // The shown cells, ordered by index (few: the visible ones).
    using CellEntry = std::pair<int, std::shared_ptr<engine::RectTransform>>;
    std::vector<CellEntry>::const_iterator FindCell(int index) const;

    Corner m_StartCorner = Corner::LeftUpper;
    Constraint m_Constraint = Constraint::Flexible;
    int32_t m_ConstraintCount = 2;
    engine::Vector2 m_Spacing;
    Alignment m_ChildAlignment = Alignment::LeftOrUpper;
    engine::RectOffset m_Padding;
    engine::DrivenRectTransformTracker m_Tracker;
    int32_t m_CellsPerMainAxis = 0;
    int32_t m_ActualCellCountX = 0;
    int32_t m_ActualCellCountY = 0;
    engine::Vector2 m_RequiredSpace;
    engine::Vector2 m_StartOffset;
    std::vector<CellEntry> m_CellRTDict;
    std::vector<std::shared_ptr<engine::RectTransform>> m_UnUseCellRTStack;
    // Visible lists are runs of consecutive indexes, ascending.
    std::vector<int> m_OldIndexes, m_NewIndexes, m_AppearIndexes, m_DisAppearIndexes, m_StayIndexes;
    engine::Rect m_CellRect;
    engine::Vector2 m_CellPivot;
    CreateCell m_OnCreateCell;
    ShowCell m_OnShowCell;
    int32_t m_CellCount = 0;

    double m_Extent = 0; // the list's length along the scroll axis
    double m_Base = 0;   // where the content's window starts on the list
    std::weak_ptr<engine::RectTransform> m_TemplateCell; // set by the template forms of Init
    bool m_InPass = false;
    Pass m_Pending = Pass::None;
    bool m_CellsShownInPass = false;
    bool m_WarnedNoCellSize = false;
    // The view's size when the visible indexes were last worked out, and the
    // content's size across the scroll axis when the grid's shape was.
    engine::Vector2 m_MeasuredViewSize;
    float m_MeasuredContentAcross = 0;
};

} // namespace vela
