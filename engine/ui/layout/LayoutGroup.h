#pragma once
// The base of layout groups: the children taken into the layout (active,
// with a rectangle, not ignoring layout), the padding and child alignment,
// the totals the group reports as a layout element, and the helpers that
// place a child. A group re-queues its layout when it is enabled, when its
// rectangle or its children change, and when a setting changes.
#include "engine/ui/DrivenRectTransformTracker.h"
#include "engine/ui/layout/ILayoutElement.h"
#include "engine/ui/TextAnchor.h"
#include "engine/ui/UIBehaviour.h"

#include <memory>
#include <vector>

namespace engine {

struct RectOffset {
    int left = 0, right = 0, top = 0, bottom = 0;
    int horizontal() const { return left + right; }
    int vertical() const { return top + bottom; }
    bool operator==(const RectOffset&) const = default;
};

class LayoutGroup : public UIBehaviour, public ILayoutElement, public ILayoutGroup {
public:
    RectOffset padding() const { return m_padding; }
    void SetPadding(RectOffset p) { if (p != m_padding) { m_padding = p; SetDirty(); } }
    TextAnchor childAlignment() const { return m_childAlignment; }
    void SetChildAlignment(TextAnchor a) { if (a != m_childAlignment) { m_childAlignment = a; SetDirty(); } }

    void CalculateLayoutInputHorizontal() override;
    float minWidth() const override { return m_totalMin[0]; }
    float preferredWidth() const override { return m_totalPreferred[0]; }
    float flexibleWidth() const override { return m_totalFlexible[0]; }
    float minHeight() const override { return m_totalMin[1]; }
    float preferredHeight() const override { return m_totalPreferred[1]; }
    float flexibleHeight() const override { return m_totalFlexible[1]; }
    int layoutPriority() const override { return 0; }

    const std::vector<std::shared_ptr<RectTransform>>& rectChildren() const { return m_rectChildren; }

protected:
    void OnEnable() override { SetDirty(); }
    void OnDisable() override;
    void OnRectTransformDimensionsChange() override;
    void OnTransformChildrenChanged() override { SetDirty(); }

    float GetTotalMinSize(int axis) const { return m_totalMin[axis]; }
    float GetTotalPreferredSize(int axis) const { return m_totalPreferred[axis]; }
    float GetTotalFlexibleSize(int axis) const { return m_totalFlexible[axis]; }
    void SetLayoutInputForAxis(float totalMin, float totalPreferred, float totalFlexible, int axis);
    // Where a block of the given size starts along the axis, by the alignment.
    float GetStartOffset(int axis, float requiredSpaceWithoutPadding) const;
    // 0, 0.5 or 1 along the axis.
    float GetAlignmentOnAxis(int axis) const;
    // Anchors the child to the top-left corner and places it `pos` in along
    // the axis, with `size` when given.
    void SetChildAlongAxis(const std::shared_ptr<RectTransform>& child, int axis, float pos, float scaleFactor);
    void SetChildAlongAxis(const std::shared_ptr<RectTransform>& child, int axis, float pos, float size, float scaleFactor);
    void SetDirty();

    DrivenRectTransformTracker m_tracker;

private:
    RectOffset m_padding;
    TextAnchor m_childAlignment = TextAnchor::UpperLeft;
    float m_totalMin[2] = {0, 0};
    float m_totalPreferred[2] = {0, 0};
    float m_totalFlexible[2] = {0, 0};
    std::vector<std::shared_ptr<RectTransform>> m_rectChildren;
};

} // namespace engine
