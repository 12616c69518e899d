// A virtualised grid flung through its whole length: a vertical grid of
// three columns (300 x 200 cells, 20 apart) in a 960 x 1600 view, with
// 10,000 and with 1,000,000 items. The fling keeps its speed (deceleration
// rate 1): half a line a frame at 60 frames a second, so both lists are
// crossed at the same pace and their frames can be compared. Each iteration
// is one engine frame; the run covers the whole length once, after a
// warm-up that fills the reuse stack.
//
// Reported: the time per frame (the benchmark's own figure); the heap
// allocations of the grid's scroll work (its late update: motion, the
// value-changed report, retiring, reusing, placing and filling cells) per
// frame, in frames where the visible set stayed (only the content moved) and
// per cell that entered the view in the others; the allocations of the whole
// frame (the grid's work, the engine's activation and notification walks,
// the canvas update with the entering cells' rebuilds), per frame overall,
// in frames where only the content moved and in frames where reused cells
// entered; and the cells ever made against the most shown at once, with the
// frames of the measured run that had to make one (the view can show one
// more line at some offsets than at the start) and their allocations, which
// the steady figures leave out.
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Screen.h"
#include "engine/ui/Text.h"
#include "framework/ui/listview/UIGridView.h"

#include <benchmark/benchmark.h>

#include <array>
#include <charconv>
#include <cstdlib>
#include <new>
#include <string>
#include <utility>
#include <vector>

namespace {
int64_t g_allocations = 0; // the frame loop is single-threaded
} // namespace

// g++ 12 takes the replaced operator new for the built-in one and warns that
// free() does not match it.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

void* operator new(std::size_t size) {
    ++g_allocations;
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return operator new(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

namespace {

using engine::RectTransform;
using engine::Vector2;

constexpr float kCellWidth = 300, kCellHeight = 200, kSpacing = 20;
constexpr float kViewWidth = 960, kViewHeight = 1600;
constexpr int kColumns = 3;
constexpr float kLinesPerFrame = 0.5f;
constexpr int kWarmUpFrames = 240;

// Counts the allocations of the grid's per-frame scroll work.
class MeasuredGrid : public vela::UIGridView {
public:
    int64_t allocations = 0;

protected:
    void LateUpdate() override {
        const int64_t before = g_allocations;
        UIGridView::LateUpdate();
        allocations += g_allocations - before;
    }
};

int64_t FramesForWholeLength(int64_t items) {
    const int64_t lines = (items + kColumns - 1) / kColumns;
    const double hidden = lines * (kCellHeight + kSpacing) - kSpacing - kViewHeight;
    return static_cast<int64_t>(hidden / (kLinesPerFrame * (kCellHeight + kSpacing))) + 1;
}

struct Scene {
    std::shared_ptr<MeasuredGrid> grid;
    std::shared_ptr<RectTransform> content;
    int made = 0;
    int64_t filled = 0;
    size_t mostShown = 0;
    std::array<char, 16> label{};

    explicit Scene(int items) {
        engine::Screen::SetResolution(1080, 1920);
        auto canvasObject = engine::GameObject::Create("Canvas");
        canvasObject->AddComponent<RectTransform>();
        canvasObject->AddComponent<engine::Canvas>();
        auto viewObject = engine::GameObject::Create("View");
        auto view = viewObject->AddComponent<RectTransform>();
        view->SetParent(canvasObject->transform(), false);
        view->SetSizeDelta({kViewWidth, kViewHeight});
        viewObject->AddComponent<engine::Image>();
        content = engine::GameObject::Create("Content")->AddComponent<RectTransform>();
        content->SetParent(view, false);
        grid = viewObject->AddComponent<MeasuredGrid>();
        grid->SetContent(content);
        grid->SetConstraint(vela::UIGridView::Constraint::FixedColumnCount);
        grid->SetConstraintCount(kColumns);
        grid->SetSpacing({kSpacing, kSpacing});
        grid->SetDecelerationRate(1);
        grid->Init(engine::Rect(0, 0, kCellWidth, kCellHeight), {0.5f, 0.5f},
                   vela::UIGridView::CreateCell([this](int) { return MakeCell(); }),
                   vela::UIGridView::ShowCell([this](int index) { Fill(index); }));
        grid->StartShow(items, false);
    }

    std::shared_ptr<RectTransform> MakeCell() {
        ++made;
        auto cell = engine::GameObject::Create("Cell")->AddComponent<RectTransform>();
        cell->gameObject()->AddComponent<engine::Image>();
        auto labelObject = engine::GameObject::Create("Label");
        labelObject->AddComponent<RectTransform>()->SetParent(cell, false);
        labelObject->AddComponent<engine::Text>();
        return cell;
    }

    // Writes "No. <index>" into the cell's label without a new string.
    void Fill(int index) {
        auto cell = grid->GetCellRT(index);
        auto text = cell->GetChild(0)->gameObject()->GetComponent<engine::Text>();
        std::copy_n("No. ", 4, label.data());
        const auto end = std::to_chars(label.data() + 4, label.data() + label.size(), index + 1).ptr;
        text->SetText(std::string(label.data(), end)); // short: no heap string
        ++filled;
        mostShown = std::max(mostShown, grid->visibleIndexes().size());
    }

    void Fling() { grid->SetVelocity({0, kLinesPerFrame * (kCellHeight + kSpacing) * 60}); }
    bool AtEnd() const { return content->anchoredPosition().y >= content->rect().height - kViewHeight - 1; }
};

void BM_GridFlingThroughWholeLength(benchmark::State& state) {
    auto& engine = engine::Engine::Instance();
    engine.UseManualClock();
    const int items = static_cast<int>(state.range(0));
    int64_t frames = 0, frameAllocations = 0, restarts = 0;
    int64_t movingFrames = 0, movingAllocations = 0, crossingAllocations = 0, entered = 0;
    int64_t movingFrameAllocations = 0, enteringFrames = 0, enteringFrameAllocations = 0;
    int64_t makingFrames = 0, makingFrameAllocations = 0;
    {
        Scene scene(items);
        engine.RunFrames(1);
        scene.Fling();
        engine.RunFrames(kWarmUpFrames);
        scene.grid->JumpTo(0, true);
        scene.Fling();
        engine.RunFrames(1);
        for (auto _ : state) {
            const int64_t before = g_allocations, gridBefore = scene.grid->allocations, filledBefore = scene.filled;
            const int madeBefore = scene.made;
            const auto& visible = scene.grid->visibleIndexes();
            const std::pair<int, int> range{visible.front(), visible.back()};
            engine.RunFrames(1);
            const int64_t allocations = g_allocations - before;
            frameAllocations += allocations;
            ++frames;
            if (range == std::pair<int, int>{visible.front(), visible.back()}) {
                ++movingFrames;
                movingAllocations += scene.grid->allocations - gridBefore;
                movingFrameAllocations += allocations;
            } else if (scene.made != madeBefore) {
                ++makingFrames;
                makingFrameAllocations += allocations;
            } else {
                crossingAllocations += scene.grid->allocations - gridBefore;
                entered += scene.filled - filledBefore;
                ++enteringFrames;
                enteringFrameAllocations += allocations;
            }
            if (scene.AtEnd()) {
                state.PauseTiming();
                ++restarts;
                scene.grid->JumpTo(0, true);
                scene.Fling();
                engine.RunFrames(1); // rebuilds the cells the jump filled, like the set-up before the run
                state.ResumeTiming();
            }
        }
        auto ratio = [](int64_t v, int64_t n) { return n ? static_cast<double>(v) / static_cast<double>(n) : 0.0; };
        state.counters["grid_allocs_per_frame"] = ratio(movingAllocations + crossingAllocations, movingFrames + enteringFrames);
        state.counters["allocs_moving_frames"] = ratio(movingAllocations, movingFrames);
        state.counters["allocs_per_entering_cell"] = ratio(crossingAllocations, entered);
        state.counters["frame_allocs_per_frame"] = ratio(frameAllocations, frames);
        state.counters["frame_allocs_moving_frames"] = ratio(movingFrameAllocations, movingFrames);
        state.counters["frame_allocs_entering_frames"] = ratio(enteringFrameAllocations, enteringFrames);
        state.counters["entering_frames"] = static_cast<double>(enteringFrames);
        state.counters["making_frames"] = static_cast<double>(makingFrames);
        state.counters["making_frame_allocs"] = static_cast<double>(makingFrameAllocations);
        state.counters["cells_made"] = scene.made;
        state.counters["most_shown"] = static_cast<double>(scene.mostShown);
        state.counters["restarts"] = static_cast<double>(restarts);
    }
    engine.Reset();
}

BENCHMARK(BM_GridFlingThroughWholeLength)
    ->Arg(10000)
    ->Iterations(FramesForWholeLength(10000))
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GridFlingThroughWholeLength)
    ->Arg(1000000)
    ->Iterations(FramesForWholeLength(1000000))
    ->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
