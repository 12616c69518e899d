#pragma once
// A scroll view in a manual-clock UI world (60 frames a second): a 400 x 400
// view, an image that takes the hits, at the centre of the 1080 x 1920
// screen, with a content rectangle as its child. Input goes through the real
// event system (Input::Simulate...), one pointer step per frame.
#include "../FrameworkUiFixture.h"

#include "engine/ui/RectTransform.h"

#include <cmath>
#include <memory>
#include <vector>

namespace vela::test {

class ListViewFixture : public FrameworkUiFixture {
protected:
    static constexpr engine::Vector2 kCentre{540, 960};
    static constexpr float kView = 400;

    void SetUp() override {
        FrameworkUiFixture::SetUp();
        auto canvas = MakeCanvas();
        view = MakeRect("View", canvas->transform(), {0, 0}, {kView, kView});
        view->gameObject()->AddComponent<engine::Image>();
        content = MakeRect("Content", view, {0, 0}, {kView, kView});
    }

    // Presses at the centre, moves past the drag threshold, then by `by`, and holds.
    void DragBy(engine::Vector2 by) {
        using engine::Input;
        const engine::Vector2 step = Unit(by) * 12; // past the 10-pixel threshold
        Input::SimulatePointerDown(kCentre);
        Input::SimulatePointerMove(kCentre + step);
        Input::SimulatePointerMove(kCentre + step + by);
        Frames(3);
        held = kCentre + step + by;
    }
    void Release() {
        engine::Input::SimulatePointerUp(held);
        Frames(1);
    }
    // Presses at the centre, passes the drag threshold, then moves by `by` in
    // steps of at most `step` a frame; the release follows in the next frame.
    void Fling(engine::Vector2 by, float step) {
        const engine::Vector2 start = kCentre + Unit(by) * 12;
        std::vector<engine::Vector2> path{kCentre, start};
        const int steps = static_cast<int>(std::ceil(by.magnitude() / step));
        for (int i = 1; i <= steps; ++i) path.push_back(start + by * (static_cast<float>(i) / steps));
        engine::Input::SimulateDrag(path);
        Frames(static_cast<int>(path.size()));
    }
    static engine::Vector2 Unit(engine::Vector2 v) {
        const float m = v.magnitude();
        return m > 0 ? v / m : engine::Vector2{0, 1};
    }
    // The content's place in the view along one axis (0 x, 1 y), from the world corners.
    float ContentMin(int axis) const { return WorldAt(*content, 0, axis) - WorldAt(*view, 0, axis); }
    float ContentMax(int axis) const { return WorldAt(*content, 2, axis) - WorldAt(*view, 0, axis); }
    static float WorldAt(const engine::RectTransform& rect, int corner, int axis) {
        const engine::Vector3 c = rect.GetWorldCorners()[static_cast<size_t>(corner)];
        return axis == 0 ? c.x : c.y;
    }

    std::shared_ptr<engine::RectTransform> view;
    std::shared_ptr<engine::RectTransform> content;
    engine::Vector2 held;
};

} // namespace vela::test
