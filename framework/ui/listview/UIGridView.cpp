/*
 * Shows a list through a small set of reused cell objects: it works out which consecutive indexes
 * the view covers, hides the cells that left it, and places and fills those that entered.
 * StartShow and RefreshAll ask for a Refresh pass, which measures the grid again and refills what
 * is shown; scrolling asks for an Update pass, which handles only the changes. Run carries out
 * both kinds and queues requests that callbacks make meanwhile. In windowed mode the content is a
 * stretch of kWindowExtent that slides along the list, with m_Base as its distance from the list's
 * start. Init must precede showing a non-empty list.
 */
#include "framework/ui/listview/UIGridView.h"

#include "engine/assets/ObjectTemplates.h"
#include "engine/core/Debug.h"
#include "engine/core/Errors.h"
#include "engine/core/Format.h"
#include "engine/core/GameObject.h"
#include "engine/ui/RectTransform.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <string>

namespace vela {

using engine::RectTransform;
using engine::Vector2;

namespace {

constexpr uint32_t kDrivenCellProperties =
    RectTransform::AnchoredPosition | RectTransform::Anchors | RectTransform::SizeDelta;

// Visible lists are runs of consecutive indexes, so membership is a range test.
bool InRun(const std::vector<int>& run, int index) { return !run.empty() && index >= run.front() && index <= run.back(); }

// Rounds up for n >= 0 and d > 0: 10 items in lines of 3 give 3 + 1 = 4 lines, 9 items give 3.
int64_t CeilDiv(int64_t n, int64_t d) { return n / d + (n % d > 0 ? 1 : 0); }

// Refreshes asked for by the callbacks of a refresh, one after the other,
// before a callback that asks for one every time is given up on.
constexpr int kMaxPassesPerCall = 16;

} // namespace

// Values below 1 become 1, because the count is later used as a divisor. No pass is started here;
// the new shape appears with the next Refresh.
void UIGridView::SetConstraintCount(int32_t count) {
    count = std::max(count, 1);
    if (count != m_ConstraintCount) m_ConstraintCount = count;
}

void UIGridView::Awake() {
    UIScrollRect::Awake();
    onValueChanged().AddListener(engine::Action<Vector2>::Bind<&UIGridView::OnScrollValueChanged>(this));
    m_Tracker.Clear();
    ResetContent();
}

void UIGridView::OnDisable() {
    m_Tracker.Clear();
    UIScrollRect::OnDisable();
}

// The clone callback holds the template weakly, so the grid does not keep it alive. Once the
// template is gone, retired cells can still be reused, and only the need for a new one throws.
void UIGridView::Init(const std::shared_ptr<RectTransform>& templateCellRT, ShowCell onShowCell) {
    if (!engine::IsAlive(templateCellRT)) throw engine::ArgumentNullException("UIGridView.Init: no template cell");
    std::weak_ptr<RectTransform> weakTemplate = templateCellRT;
    CreateCell clone([weakTemplate](int) -> std::shared_ptr<RectTransform> {
        auto source = weakTemplate.lock();
        if (!engine::IsAlive(source)) throw engine::InvalidOperationException("UIGridView: the template cell is gone");
        auto copy = engine::Instantiate(source->gameObject());
        copy->SetActive(true); // a template cell is usually kept hidden
        return std::dynamic_pointer_cast<RectTransform>(copy->transform());
    });
    Init(templateCellRT, std::move(clone), std::move(onShowCell));
}

void UIGridView::Init(const std::shared_ptr<RectTransform>& templateCellRT, CreateCell onCreateCell, ShowCell onShowCell) {
    if (!engine::IsAlive(templateCellRT)) throw engine::ArgumentNullException("UIGridView.Init: no template cell");
    Init(templateCellRT->rect(), templateCellRT->pivot(), std::move(onCreateCell), std::move(onShowCell));
    // This must follow the inner Init, which resets m_TemplateCell; set earlier, the template
    // would be forgotten and RemeasureTemplate could never pick up a later size.
    m_TemplateCell = templateCellRT;
}

// Only stores the settings; a later pass shows the cells. Cells made before this call are neither
// destroyed nor resized.
void UIGridView::Init(engine::Rect cellRect, Vector2 cellPivot, CreateCell onCreateCell, ShowCell onShowCell) {
    m_CellRect = cellRect;
    m_CellPivot = cellPivot;
    m_OnCreateCell = std::move(onCreateCell);
    m_OnShowCell = std::move(onShowCell);
    m_TemplateCell.reset();
    m_WarnedNoCellSize = false;
}

// Negative spacing may overlap cells as long as the distance from line to line stays positive:
// height 100 with spacing -100 gives a pitch of 0, which would put all lines in one place and
// leave CalcIndexes nothing to divide by. The negated comparisons also reject NaN sizes.
bool UIGridView::CellsCanBeLaidOut() const {
    if (!(m_CellRect.width > 0) || !(m_CellRect.height > 0)) return false;
    const float along = vertical() ? m_CellRect.height + m_Spacing.y : m_CellRect.width + m_Spacing.x;
    const float across = vertical() ? m_CellRect.width + m_Spacing.x : m_CellRect.height + m_Spacing.y;
    // A flexible line of cells with no pitch across holds every item.
    return along > 0 && (m_Constraint != Constraint::Flexible || across > 0);
}

// The template is read again only while the current size is unusable, as when it had no width yet
// at Init; once the cells can be laid out, later changes to the template are ignored. True means
// the stored size changed, so LateUpdate does not refresh every frame for a template that stays
// empty.
bool UIGridView::RemeasureTemplate() {
    if (CellsCanBeLaidOut()) return false;
    auto source = m_TemplateCell.lock();
    if (!engine::IsAlive(source)) return false;
    const engine::Rect rect = source->rect();
    if (rect.width == m_CellRect.width && rect.height == m_CellRect.height) return false;
    m_CellRect = rect;
    m_CellPivot = source->pivot();
    return true;
}

// The content moves against the view, so the scrolled distance is -scrollSign() times its
// position. A list from the top scrolled by 300 has y = 300 and sign -1; one from the left has x =
// -300 and sign 1. Both give 300.
float UIGridView::scrollSign() const {
    if (vertical()) return upper() ? -1.0f : 1.0f;
    return right() ? -1.0f : 1.0f;
}

// Puts anchors and pivot on the list's start edge along the scroll axis, so position 0 means the
// start and a change of length grows away from it. Across that axis the anchors span the whole
// parent. m_Base has to be zeroed together with the position, since the scrolled distance is made
// of both.
void UIGridView::ResetContent() {
    auto rect = content();
    if (!engine::IsAlive(rect)) return;
    if (vertical()) {
        const float b = upper() ? 1.0f : 0.0f;
        rect->SetAnchorMin({0, b});
        rect->SetAnchorMax({1, b});
        rect->SetPivot({0.5f, b});
    } else {
        const float a = right() ? 1.0f : 0.0f;
        rect->SetAnchorMin({a, 0});
        rect->SetAnchorMax({a, 1});
        rect->SetPivot({a, 0.5f});
    }
    rect->SetAnchoredPosition({0, 0});
    m_Base = 0;
    const engine::Rect view = viewRect()->rect();
    rect->SetSizeWithCurrentAnchors(RectTransform::Axis::Horizontal, view.width);
    rect->SetSizeWithCurrentAnchors(RectTransform::Axis::Vertical, view.height);
}

// A negative count is taken as 0, which retires all shown cells. With stayPos the content position
// and m_Base are kept, and the Refresh pass pulls the window back if the list has become too short
// for it.
void UIGridView::StartShow(int32_t count, bool stayPos) {
    m_CellCount = std::max(count, 0);
    if (!stayPos) ResetContent();
    RefreshAll();
}

void UIGridView::RefreshAll() {
    if (!engine::IsAlive(content())) return;
    if (m_CellCount > 0 && !m_OnShowCell) throw engine::InvalidOperationException("UIGridView: Init before StartShow");
    Run(Pass::Refresh);
}

void UIGridView::OnScrollValueChanged(Vector2) {
    if (m_CellCount <= 0) return;
    // During a pass the window must not move under the indexes being worked through; the call
    // below then merely leaves an Update pending.
    if (!m_InPass) KeepViewInsideWindow();
    UpdateVisibleCells();
}

void UIGridView::UpdateVisibleCells() {
    if (!engine::IsAlive(content())) return;
    if (!m_OnShowCell) throw engine::InvalidOperationException("UIGridView: Init before StartShow");
    Run(Pass::Update);
}

void UIGridView::Run(Pass pass) {
    // Of two waiting requests the larger is kept, so the Pass values must rise from None through
    // Update to Refresh. A Refresh also does what an Update would.
    if (m_InPass) {
        // Called from a callback of the update under way: after it.
        m_Pending = std::max(m_Pending, pass);
        return;
    }
    auto keep = SharedFrom<UIGridView>(); // a callback may destroy the grid's object
    // The destructor resets the state even when a callback throws; otherwise m_InPass would stay
    // set and later requests would be queued for ever. It is declared after `keep`, so it runs
    // while the grid is still held.
    struct EndOfPasses {
        UIGridView& grid;
        ~EndOfPasses() {
            grid.m_InPass = false;
            grid.m_Pending = Pass::None;
            grid.m_CellsShownInPass = false;
        }
    } end{*this};
    m_InPass = true;
    m_CellsShownInPass = false;
    m_Pending = pass;
    // A new cell size changes the grid's whole shape, so even an Update is raised to a Refresh.
    if (RemeasureTemplate()) m_Pending = Pass::Refresh;
    for (int done = 0; m_Pending != Pass::None; ++done) {
        if (done == kMaxPassesPerCall) {
            engine::Debug::LogWarning(engine::Format(
                "UIGridView: the callbacks asked for another refresh in each of {0} refreshes; the last one is dropped",
                kMaxPassesPerCall));
            break;
        }
        // The request is taken and cleared before the pass, so whatever is in m_Pending afterwards
        // came from a callback; the show loops rely on this to know when to stop.
        const Pass now = m_Pending;
        m_Pending = Pass::None;
        if (!engine::IsAlive(content())) break;
        if (now == Pass::Refresh) RefreshPass();
        else UpdatePass();
    }
    // Sibling order is set once, after the last pass, and only if a cell was added: refilling or
    // retiring cells does not disturb the order of the rest.
    if (m_CellsShownInPass && engine::IsAlive(content())) CalcAndSetCellsSblingIndex();
}

// Each step reads what the one before it stored: line counts, then required space, content size
// and start offset. The window must be settled before CalcIndexes, which reads m_Base and the
// content position. Retiring comes before showing, so cells that just left the view are reused
// before new ones are created.
void UIGridView::RefreshPass() {
    CalcCellCountOnNaturalAxis();
    CalcRequiredSpace();
    SetContentSize();
    CalcStartOffset();
    // The window stays on the list as its length changes (or goes when the
    // list fits one), with what is shown kept in place.
    const double lastBase = windowed() ? std::max(m_Extent - kWindowExtent, 0.0) : 0.0;
    if (m_Base > lastBase) ShiftWindow(lastBase - m_Base);
    KeepViewInsideWindow();
    CalcIndexes();
    RetireDisappeared();
    ShowAppeared();
    ReshowStaying();
}

// Relies on the shape measured by the last Refresh. Staying cells are not filled again, unless
// they have no cell yet.
void UIGridView::UpdatePass() {
    CalcIndexes();
    RetireDisappeared();
    ShowAppeared();
    ShowMissingStaying();
}

void UIGridView::LateUpdate() {
    UIScrollRect::LateUpdate();
    if (!IsAlive() || m_CellCount <= 0 || !m_OnShowCell || !engine::IsAlive(content())) return;
    // A resize of the view (or of the content across the scroll axis) that
    // came with no scroll change: the visible set, or the grid's shape, follows it.
    const Vector2 viewSize = viewRect()->rect().size();
    const float across = content()->rect().size()[startAxis()];
    // The size across decides how many cells fit on a flexible line, so its change needs a
    // Refresh, while a longer view only uncovers more lines. The passes store both measured sizes,
    // so one resize does not trigger again on the next frame.
    if (RemeasureTemplate() || across != m_MeasuredContentAcross) RefreshAll();
    else if (!(viewSize == m_MeasuredViewSize)) UpdateVisibleCells();
}

void UIGridView::CalcCellCountOnNaturalAxis() {
    const int64_t n = m_CellCount;
    const engine::Rect size = content()->rect();
    m_MeasuredContentAcross = size.size()[startAxis()];
    int64_t columns = 0, rows = 0;
    if (vertical()) {
        bool rowsKnown = false;
        if (m_Constraint == Constraint::FixedColumnCount) {
            columns = m_ConstraintCount;
        } else if (m_Constraint == Constraint::FixedRowCount) {
            // Fixing the number of lines along the scroll axis does not limit the list here; it
            // gives one cell per line.
            columns = 1;
        } else if (m_CellRect.width + m_Spacing.x <= 0) {
            // With no pitch across, any number of cells fits side by side, so the whole list is
            // one line.
            columns = INT_MAX;
            rows = 1;
            rowsKnown = true;
        } else {
            // The last cell needs no gap after it, so one spacing is added to the room. Width 320,
            // cells of 100 and spacing 10 give 330.001 / 110, which is 3 columns; the 0.001 keeps
            // rounding from turning an exact fit into 2.
            const float room = size.width - m_Padding.left - m_Padding.right + m_Spacing.x + 0.001f;
            columns = std::max<int64_t>(1, static_cast<int64_t>(std::floor(room / (m_CellRect.width + m_Spacing.x))));
        }
        if (!rowsKnown) rows = columns < n ? CeilDiv(n, columns) : 1;
        // m_CellsPerMainAxis is the line's capacity and maps indexes to lines; the actual counts
        // say how much is filled and drive size and alignment. Two items with room for three give
        // 3 and 2. An empty list gives actual counts of 0.
        m_CellsPerMainAxis = static_cast<int32_t>(std::min<int64_t>(columns, INT_MAX));
        m_ActualCellCountX = columns <= 0 ? 1 : static_cast<int32_t>(std::min(n, columns));
        m_ActualCellCountY = rows <= 0 ? 1 : static_cast<int32_t>(std::min(CeilDiv(n, columns), rows));
    } else {
        // A horizontal list fills a column before it starts the next, so the rows are the line's
        // capacity here.
        bool columnsKnown = false;
        if (m_Constraint == Constraint::FixedRowCount) {
            rows = m_ConstraintCount;
        } else if (m_Constraint == Constraint::FixedColumnCount) {
            rows = 1;
        } else if (m_CellRect.height + m_Spacing.y <= 0) {
            rows = INT_MAX;
            columns = 1;
            columnsKnown = true;
        } else {
            const float room = size.height - m_Padding.top - m_Padding.bottom + m_Spacing.y + 0.001f;
            rows = std::max<int64_t>(1, static_cast<int64_t>(std::floor(room / (m_CellRect.height + m_Spacing.y))));
        }
        if (!columnsKnown) columns = rows < n ? CeilDiv(n, rows) : 1;
        m_CellsPerMainAxis = static_cast<int32_t>(std::min<int64_t>(rows, INT_MAX));
        m_ActualCellCountX = columns <= 0 ? 1 : static_cast<int32_t>(std::min(CeilDiv(n, rows), columns));
        m_ActualCellCountY = rows <= 0 ? 1 : static_cast<int32_t>(std::min(n, rows));
    }
}

void UIGridView::CalcRequiredSpace() {
    // An empty grid needs no room (not a negative one of a spacing).
    const int columns = m_ActualCellCountX, rows = m_ActualCellCountY;
    // There is one gap fewer than there are cells: 4 columns of 100 with spacing 10 need 400 + 30
    // = 430. Padding is not included.
    m_RequiredSpace.x = columns > 0 ? m_CellRect.width * columns + m_Spacing.x * (columns - 1) : 0;
    m_RequiredSpace.y = rows > 0 ? m_CellRect.height * rows + m_Spacing.y * (rows - 1) : 0;
    // The same along the scroll axis in double: a long list's far end is
    // beyond what a float places to the unit.
    const int64_t lines = vertical() ? rows : columns;
    const double cell = vertical() ? m_CellRect.height : m_CellRect.width;
    const double space = vertical() ? m_Spacing.y : m_Spacing.x;
    const double paddings = vertical() ? m_Padding.top + m_Padding.bottom : m_Padding.left + m_Padding.right;
    // Unlike m_RequiredSpace this includes the padding: 4 lines of 50 with spacing 10 and padding
    // 5 at both ends make 200 + 30 + 10 = 240.
    m_Extent = (lines > 0 ? cell * static_cast<double>(lines) + space * static_cast<double>(lines - 1) : 0.0) + paddings;
}

void UIGridView::SetContentSize() {
    if (windowed())
        content()->SetSizeWithCurrentAnchors(vertical() ? RectTransform::Axis::Vertical : RectTransform::Axis::Horizontal,
                                             static_cast<float>(kWindowExtent));
    else if (vertical())
        content()->SetSizeWithCurrentAnchors(RectTransform::Axis::Vertical,
                                             m_RequiredSpace.y + m_Padding.top + m_Padding.bottom);
    else
        content()->SetSizeWithCurrentAnchors(RectTransform::Axis::Horizontal,
                                             m_RequiredSpace.x + m_Padding.left + m_Padding.right);
}

void UIGridView::CalcStartOffset() {
    const Vector2 size = content()->rect().size();
    // The alignment values 0, 1 and 2 become shares of 0, 0.5 and 1 of the spare room across. With
    // content 400 wide, cells needing 320 and padding 10 on each side, 60 are spare, so centred
    // cells start at 10 + 30 = 40.
    const float across = static_cast<float>(m_ChildAlignment) * 0.5f;
    const float factorX = vertical() ? across : 0.5f;
    const float factorY = vertical() ? 0.5f : across;
    const float surplusX = size.x - (m_RequiredSpace.x + m_Padding.left + m_Padding.right);
    const float surplusY = size.y - (m_RequiredSpace.y + m_Padding.top + m_Padding.bottom);
    m_StartOffset = {m_Padding.left + surplusX * factorX, m_Padding.top + surplusY * factorY};
    // A window is shorter than its list: no surplus along the scroll axis.
    if (windowed()) m_StartOffset[axisIndex()] = static_cast<float>(vertical() ? m_Padding.top : m_Padding.left);
}

// Gives the position of the cell's pivot from the content's top left corner, with y negative
// downwards. It works from the measured shape alone, so the index need not be shown. With 3 per
// line in a vertical list, index 7 is column 1, row 2; at width 100, spacing 10, no offset and a
// centred pivot its x is 110 + 50 = 160.
Vector2 UIGridView::GetCellPos(int index) const {
    const int p = m_CellsPerMainAxis;
    if (p <= 0) return {};
    int column = vertical() ? index % p : index / p;
    int row = vertical() ? index / p : index % p;
    // Columns and rows are counted from the left and top below, so the other start corners are
    // mirrored: with 3 columns, column 0 of a list from the right becomes 2.
    if (right()) column = m_ActualCellCountX - 1 - column;
    if (!upper()) row = m_ActualCellCountY - 1 - row;
    float x = m_StartOffset.x + (m_CellRect.width + m_Spacing.x) * column + m_CellRect.width * m_CellPivot.x;
    float y = -(m_StartOffset.y + (m_CellRect.height + m_Spacing.y) * row) - m_CellRect.height * (1 - m_CellPivot.y);
    if (windowed()) {
        // Along the scroll axis in double, from the window's top or left edge
        // (its distance from the list's top or left edge is `origin`).
        const bool fromStart = vertical() ? upper() : !right();
        // m_Base is measured from the list's start. If that is the bottom or right edge, the
        // distance to the opposite edge is what remains of the extent after the base and the
        // window itself.
        const double origin = fromStart ? m_Base : m_Extent - m_Base - kWindowExtent;
        if (vertical()) {
            const double full = -(m_StartOffset.y + (static_cast<double>(m_CellRect.height) + m_Spacing.y) * row) -
                                m_CellRect.height * (1.0 - m_CellPivot.y);
            // The two large values are combined before narrowing: -1000040 + 1000000 leaves -40,
            // which a float holds exactly.
            y = static_cast<float>(full + origin);
        } else {
            const double full = m_StartOffset.x + (static_cast<double>(m_CellRect.width) + m_Spacing.x) * column +
                                m_CellRect.width * static_cast<double>(m_CellPivot.x);
            x = static_cast<float>(full - origin);
        }
    }
    return {x, y};
}

int UIGridView::startPadding() const {
    if (vertical()) return upper() ? m_Padding.top : m_Padding.bottom;
    return right() ? m_Padding.right : m_Padding.left;
}

double UIGridView::LineStart(int index) const {
    if (m_CellsPerMainAxis <= 0) return 0;
    const double pitch = vertical() ? static_cast<double>(m_CellRect.height) + m_Spacing.y
                                    : static_cast<double>(m_CellRect.width) + m_Spacing.x;
    return startPadding() + static_cast<double>(index / m_CellsPerMainAxis) * pitch;
}

void UIGridView::PlaceShownCells() {
    for (auto& [index, cell] : m_CellRTDict)
        if (engine::IsAlive(cell)) cell->SetAnchoredPosition(GetCellPos(index));
}

// The base and the content move by the same amount, so the scrolled distance, m_Base -
// scrollSign() * position, is unchanged and the view sees no jump. Cell positions depend on
// m_Base, so shown cells have to be placed again.
void UIGridView::ShiftWindow(double by) {
    if (by == 0) return;
    m_Base += by;
    Vector2 delta;
    delta[axisIndex()] = static_cast<float>(scrollSign() * by);
    ShiftContent(delta);
    PlaceShownCells();
}

void UIGridView::KeepViewInsideWindow() {
    if (!windowed() || !engine::IsAlive(content())) return;
    const int axis = axisIndex();
    const double view = viewRect()->rect().size()[axis];
    // Where the view starts inside the window. The window moves only if the view comes within a
    // quarter of an end that has more list beyond it, so most scrolling leaves the cells where
    // they are.
    const double local = -scrollSign() * content()->anchoredPosition()[axis];
    const double lastBase = m_Extent - kWindowExtent;
    const double margin = kWindowExtent / 4;
    const bool nearStart = local < margin && m_Base > 0;
    const bool nearEnd = local + view > kWindowExtent - margin && m_Base < lastBase;
    if (!nearStart && !nearEnd) return;
    // The view goes back to the middle of the window, on a whole unit.
    const double target = std::clamp(std::floor(m_Base + local - (kWindowExtent - view) / 2), 0.0, lastBase);
    ShiftWindow(target - m_Base);
}

// Sorts the indexes into appearing, staying and disappearing by comparing the run now in view with
// the previous one, then stores the new run for the next comparison. That run is what should be
// shown; a pass that is broken off may leave some of it without cells.
void UIGridView::CalcIndexes() {
    m_NewIndexes.clear();
    m_AppearIndexes.clear();
    m_DisAppearIndexes.clear();
    m_StayIndexes.clear();

    const int64_t n = m_CellCount;
    const int axis = axisIndex();
    const int64_t perLine = vertical() ? m_ActualCellCountX : m_ActualCellCountY;
    m_MeasuredViewSize = viewRect()->rect().size();
    const bool laidOut = CellsCanBeLaidOut();
    if (n > 0 && !laidOut && !m_WarnedNoCellSize) {
        // One warning for each spell of unusable sizes; the flag is cleared as soon as the cells
        // can be laid out.
        m_WarnedNoCellSize = true;
        engine::Debug::LogWarning(engine::Format(
            "UIGridView: cells of {0} x {1} with spacing ({2}, {3}) cannot be laid out; no cell is shown until they have a size",
            m_CellRect.width, m_CellRect.height, m_Spacing.x, m_Spacing.y));
    }
    if (laidOut) m_WarnedNoCellSize = false;
    if (n > 0 && perLine > 0 && laidOut) {
        const double cell = vertical() ? m_CellRect.height : m_CellRect.width;
        const double space = vertical() ? m_Spacing.y : m_Spacing.x;
        const double contentSize = windowed() ? m_Extent : content()->rect().size()[axis];
        const double viewSize = viewRect()->rect().size()[axis];
        const int startPad = startPadding();
        int endPadding;
        if (vertical()) endPadding = upper() ? m_Padding.bottom : m_Padding.top;
        else endPadding = right() ? m_Padding.left : m_Padding.right;
        // How far the view's start is past the list's start: with base 3000 and content 250 into
        // the window it is 3250.
        const double distance = m_Base - scrollSign() * static_cast<double>(content()->anchoredPosition()[axis]);
        const double pitch = cell + space;
        // Lines hidden before the view and after it, limited to the grid (a
        // fling may have carried the content many screens past either end).
        auto hiddenLines = [&](double hidden, int padding) {
            if (pitch <= 0) return 0.0;
            // A line is hidden once its cell has passed, whether or not the gap after it has,
            // hence the added spacing. With cells of 50, spacing 10, padding 10 and 135 hidden,
            // (10 + 135 - 10) / 60 is 2.25, so 2 lines are skipped.
            return std::clamp(std::floor((space + hidden - padding) / pitch), -1.0, static_cast<double>(n));
        };
        int64_t first = 0;
        if (distance > 0) first = std::clamp<int64_t>(static_cast<int64_t>(hiddenLines(distance, startPad)) * perLine, 0, n);
        int64_t tail = 0;
        const double hiddenAtEnd = (contentSize - viewSize) - distance;
        if (hiddenAtEnd > 0) {
            // The last line may be short: of 10 items in lines of 3 it holds one, 2 are missing,
            // and hiding it removes 3 - 2 = 1 index.
            const int64_t missing = n % perLine == 0 ? 0 : perLine - n % perLine;
            tail = std::clamp<int64_t>(static_cast<int64_t>(hiddenLines(hiddenAtEnd, endPadding)) * perLine - missing, 0, n);
        }
        for (int64_t i = first; i < n - tail; ++i) m_NewIndexes.push_back(static_cast<int>(i));
    }

    // If 3 to 8 were in view and now 6 to 11 are, then 6 to 8 stay, 9 to 11 appear and 3 to 5
    // disappear.
    for (int i : m_NewIndexes) (InRun(m_OldIndexes, i) ? m_StayIndexes : m_AppearIndexes).push_back(i);
    for (int i : m_OldIndexes)
        if (!InRun(m_NewIndexes, i)) m_DisAppearIndexes.push_back(i);
    std::swap(m_OldIndexes, m_NewIndexes);
    m_NewIndexes.clear();
}

// m_CellRTDict is a vector kept sorted by index, which the binary search depends on.
std::vector<UIGridView::CellEntry>::const_iterator UIGridView::FindCell(int index) const {
    auto it = std::lower_bound(m_CellRTDict.begin(), m_CellRTDict.end(), index,
                               [](const CellEntry& e, int i) { return e.first < i; });
    return it != m_CellRTDict.end() && it->first == index ? it : m_CellRTDict.end();
}

void UIGridView::RetireDisappeared() {
    for (size_t k = 0; k < m_DisAppearIndexes.size(); ++k) {
        auto it = FindCell(m_DisAppearIndexes[k]);
        // An index may have no cell if its show was broken off.
        if (it == m_CellRTDict.end()) continue;
        std::shared_ptr<RectTransform> cell = it->second;
        m_CellRTDict.erase(it);
        if (!engine::IsAlive(cell)) continue; // destroyed by its owner: nothing to reuse
        cell->gameObject()->SetActive(false);
        m_UnUseCellRTStack.push_back(std::move(cell));
    }
}

// Takes the most recently retired live cell, dropping destroyed ones on the way. Parent, anchors
// and size are set only on a new cell; a reused one still has them.
std::shared_ptr<RectTransform> UIGridView::GetOrCreateCell(int index) {
    while (!m_UnUseCellRTStack.empty()) {
        std::shared_ptr<RectTransform> cell = std::move(m_UnUseCellRTStack.back());
        m_UnUseCellRTStack.pop_back();
        if (!engine::IsAlive(cell)) continue;
        cell->gameObject()->SetActive(true);
        return cell;
    }
    if (!m_OnCreateCell) throw engine::InvalidOperationException("UIGridView: no create callback for a new cell");
    std::shared_ptr<RectTransform> cell = m_OnCreateCell(index);
    if (!engine::IsAlive(cell))
        throw engine::InvalidOperationException("UIGridView: the create callback gave no cell for index " +
                                                std::to_string(index));
    cell->SetParent(content(), false);
    m_Tracker.Add(cell, kDrivenCellProperties);
    // GetCellPos measures from the top left corner, so both anchors go there; with the anchors on
    // one point, the size delta is the cell's size.
    cell->SetAnchorMin({0, 1});
    cell->SetAnchorMax({0, 1});
    cell->SetSizeDelta({m_CellRect.width, m_CellRect.height});
    return cell;
}

void UIGridView::ShowCellAt(int index) {
    auto at = std::lower_bound(m_CellRTDict.begin(), m_CellRTDict.end(), index,
                               [](const CellEntry& e, int i) { return e.first < i; });
    std::shared_ptr<RectTransform> cell;
    if (at != m_CellRTDict.end() && at->first == index) {
        cell = at->second; // one cell per index, whatever happened before
    } else {
        cell = GetOrCreateCell(index);
        // The place is searched again because the create callback ran in between, and inserting
        // there keeps the vector sorted.
        at = std::lower_bound(m_CellRTDict.begin(), m_CellRTDict.end(), index,
                              [](const CellEntry& e, int i) { return e.first < i; });
        m_CellRTDict.insert(at, {index, cell});
        m_CellsShownInPass = true;
    }
    cell->SetAnchoredPosition(GetCellPos(index));
    // The cell is stored and placed before the callback runs, so the callback can fetch it with
    // GetCellRT(index), as UIGridCells does.
    m_OnShowCell(index);
}

// The show loops stop as soon as a callback has asked for another pass: the
// indexes they walk are out of date, and the next pass shows what is left.
void UIGridView::ShowAppeared() {
    for (size_t k = 0; k < m_AppearIndexes.size() && m_Pending == Pass::None; ++k) ShowCellAt(m_AppearIndexes[k]);
}

void UIGridView::ShowMissingStaying() {
    // Staying indexes whose show an earlier pass broke off.
    for (size_t k = 0; k < m_StayIndexes.size() && m_Pending == Pass::None; ++k)
        if (FindCell(m_StayIndexes[k]) == m_CellRTDict.end()) ShowCellAt(m_StayIndexes[k]);
}

void UIGridView::ReshowStaying() {
    for (size_t k = 0; k < m_StayIndexes.size() && m_Pending == Pass::None; ++k) {
        const int index = m_StayIndexes[k];
        auto it = FindCell(index);
        if (it == m_CellRTDict.end()) {
            ShowCellAt(index); // its cell could not be made before
            continue;
        }
        it->second->SetAnchoredPosition(GetCellPos(index));
        m_OnShowCell(index);
    }
}

void UIGridView::CalcAndSetCellsSblingIndex() {
    // The shown cells go first among the content's children, by descending
    // index, so a cell with a lower index is drawn over its higher
    // neighbours; the other children keep their order behind them. (The
    // order of moving each cell, by ascending index, to the first place.)
    // Only cells out of place are moved: in steady scrolling most stay.
    int place = 0;
    // Walks from the highest index down: shown cells 3, 4 and 5 get places 2, 1 and 0. Destroyed
    // cells take no place.
    for (size_t k = m_CellRTDict.size(); k-- > 0;) {
        const std::shared_ptr<RectTransform>& cell = m_CellRTDict[k].second;
        if (!engine::IsAlive(cell)) continue;
        if (cell->GetSiblingIndex() != place) cell->SetSiblingIndex(place);
        ++place;
    }
}

void UIGridView::TryRefreshCellRT(int index) {
    if (IsCellRTShowing(index)) RefreshCellRT(index);
}

// Does not check that the index is shown; a fill callback that calls GetCellRT would throw for a
// hidden one, which TryRefreshCellRT avoids. Neither goes through Run, so the callback runs at
// once.
void UIGridView::RefreshCellRT(int index) {
    if (m_OnShowCell) m_OnShowCell(index);
}

bool UIGridView::TryGetCellRT(int index, std::shared_ptr<RectTransform>& cell) const {
    auto it = FindCell(index);
    // On failure the caller's `cell` is left as it was.
    if (it == m_CellRTDict.end()) return false;
    cell = it->second;
    return true;
}

std::shared_ptr<RectTransform> UIGridView::GetCellRT(int index) const {
    auto it = FindCell(index);
    if (it == m_CellRTDict.end())
        throw engine::KeyNotFoundException("UIGridView: no cell is shown for index " + std::to_string(index));
    return it->second;
}

bool UIGridView::IsCellRTShowing(int index) const { return FindCell(index) != m_CellRTDict.end(); }

// Scrolls so that the index's line is at the start of the view. An empty list goes to its start.
void UIGridView::JumpTo(int index, bool immediately) {
    auto rect = content();
    if (!engine::IsAlive(rect)) return;
    // A jump lands where it was sent: no fling or spring carries it on.
    StopMovement();
    const int axis = axisIndex();
    double distance = 0;
    if (m_CellCount > 0 && m_CellsPerMainAxis > 0) {
        // An index outside the list goes to the nearest end.
        index = std::clamp(index, 0, m_CellCount - 1);
        // The line's own start edge, past the start padding; the first line
        // keeps the padding in view, as the list's start.
        distance = index < m_CellsPerMainAxis ? 0.0 : LineStart(index);
        const double listSize = windowed() ? m_Extent : rect->rect().size()[axis];
        // Stops the view at the list's end: in a list of 1000 with a view of 200, nothing lands
        // beyond 800. A list shorter than the view gives 0.
        distance = std::min(distance, std::max(listSize - viewRect()->rect().size()[axis], 0.0));
    }
    bool windowMoved = false;
    if (windowed()) {
        // The window goes where the view lands, with the view in its middle.
        const double view = viewRect()->rect().size()[axis];
        const double base =
            std::clamp(std::floor(distance - (kWindowExtent - view) / 2), 0.0, m_Extent - kWindowExtent);
        windowMoved = base != m_Base;
        m_Base = base;
        distance -= m_Base;
    }
    Vector2 position = rect->anchoredPosition();
    // The inverse of the distance formula in CalcIndexes, with m_Base already taken off.
    position[axis] = static_cast<float>(-scrollSign() * distance);
    rect->SetAnchoredPosition(position);
    if (windowMoved) PlaceShownCells();
    // After a window move the visible set is brought up to date even if not asked for, since the
    // shown cells were placed for the new base and may lie far from the view.
    if (immediately || windowMoved) OnScrollValueChanged(normalizedPosition());
}

} // namespace vela
