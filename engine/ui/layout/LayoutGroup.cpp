/*
 * Collects the children a layout group arranges, keeps its totals per axis (0 horizontal, 1
 * vertical) and does the arithmetic that aligns and places each child. The horizontal input pass
 * has to run first, as it refills the child list and clears the tracker that the placing helpers
 * then fill again.
 */
#include "engine/ui/layout/LayoutGroup.h"

#include "engine/core/GameObject.h"
#include "engine/ui/CanvasUpdateRegistry.h"
#include "engine/ui/layout/LayoutRebuilder.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UIComponentFields.h"

namespace engine {

void LayoutGroup::CalculateLayoutInputHorizontal() {
    m_rectChildren.clear();
    auto rt = rectTransform();
    if (!rt) return;
    for (auto& child : rt->children()) {
        auto rect = std::dynamic_pointer_cast<RectTransform>(child);
        auto go = child->gameObject();
        if (!rect || !go || !go->IsAlive() || !go->activeInHierarchy()) continue;
        bool ignored = false;
        for (auto& c : go->components()) {
            auto* ignorer = dynamic_cast<ILayoutIgnorer*>(c.get());
            auto* b = dynamic_cast<Behaviour*>(c.get());
            // One active ignorer is enough to leave the child out. A disabled one has no say,
            // while a component that is no Behaviour has no enabled state and counts as on.
            if (ignorer && c->IsAlive() && (!b || b->isActiveAndEnabled()) && ignorer->ignoreLayout()) ignored = true;
        }
        if (!ignored) m_rectChildren.push_back(rect);
    }
    m_tracker.Clear();
}

void LayoutGroup::SetLayoutInputForAxis(float totalMin, float totalPreferred, float totalFlexible, int axis) {
    m_totalMin[axis] = totalMin;
    m_totalPreferred[axis] = totalPreferred;
    m_totalFlexible[axis] = totalFlexible;
}

float LayoutGroup::GetAlignmentOnAxis(int axis) const {
    // Relies on the anchors being numbered row by row, three to a row: value 5 gives 5 % 3 = 2, so
    // 1 across, and 5 / 3 = 1, so 0.5 down. The integer division is intended.
    int a = static_cast<int>(m_childAlignment);
    return axis == 0 ? (a % 3) * 0.5f : (a / 3) * 0.5f;
}

float LayoutGroup::GetStartOffset(int axis, float requiredSpaceWithoutPadding) const {
    float requiredSpace = requiredSpaceWithoutPadding + (axis == 0 ? m_padding.horizontal() : m_padding.vertical());
    auto rt = rectTransform();
    float available = rt ? rt->rect().size()[axis] : 0;
    // With 100 available, 60 required and a padding of 10 on both sides, the surplus is 20, so a
    // centred block starts at 10 + 20 * 0.5 = 20. A negative surplus moves the start back instead.
    float surplus = available - requiredSpace;
    return (axis == 0 ? m_padding.left : m_padding.top) + surplus * GetAlignmentOnAxis(axis);
}

void LayoutGroup::SetChildAlongAxis(const std::shared_ptr<RectTransform>& child, int axis, float pos, float scaleFactor) {
    if (!child) return;
    m_tracker.Add(child, RectTransform::Anchors |
                             (axis == 0 ? RectTransform::AnchoredPositionX : RectTransform::AnchoredPositionY));
    // The formula below takes sizeDelta as the child's size, which holds only while both anchors
    // sit at one point.
    child->SetAnchorMin({0, 1});
    child->SetAnchorMax({0, 1});
    Vector2 p = child->anchoredPosition();
    // Down is negative on the vertical axis, hence the signs and 1 - pivot: pos 10, size 40, pivot
    // 0.25 and scale 1 give x = 20 but y = -40.
    p[axis] = axis == 0 ? pos + child->sizeDelta()[axis] * child->pivot()[axis] * scaleFactor
                        : -pos - child->sizeDelta()[axis] * (1 - child->pivot()[axis]) * scaleFactor;
    child->SetAnchoredPosition(p);
}

void LayoutGroup::SetChildAlongAxis(const std::shared_ptr<RectTransform>& child, int axis, float pos, float size,
                                    float scaleFactor) {
    if (!child) return;
    m_tracker.Add(child, RectTransform::Anchors |
                             (axis == 0 ? RectTransform::AnchoredPositionX | RectTransform::SizeDeltaX
                                        : RectTransform::AnchoredPositionY | RectTransform::SizeDeltaY));
    child->SetAnchorMin({0, 1});
    child->SetAnchorMax({0, 1});
    Vector2 sd = child->sizeDelta();
    // The size is stored unscaled; scaleFactor only enters the position.
    sd[axis] = size;
    child->SetSizeDelta(sd);
    Vector2 p = child->anchoredPosition();
    p[axis] = axis == 0 ? pos + size * child->pivot()[axis] * scaleFactor
                        : -pos - size * (1 - child->pivot()[axis]) * scaleFactor;
    child->SetAnchoredPosition(p);
}

void LayoutGroup::SetDirty() {
    if (!IsActive()) return;
    LayoutRebuilder::MarkLayoutForRebuild(rectTransform());
}

void LayoutGroup::OnDisable() {
    m_tracker.Clear();
    // SetDirty's IsActive test is bypassed, since a group being disabled must still queue the
    // rebuild; a live object is enough.
    if (auto go = gameObject(); go && go->IsAlive()) LayoutRebuilder::MarkLayoutForRebuild(rectTransform());
}

void LayoutGroup::OnRectTransformDimensionsChange() {
    // Sizes set by the layout itself must not queue another rebuild.
    if (CanvasUpdateRegistry::IsRebuildingLayout()) return;
    SetDirty();
}

} // namespace engine

namespace engine {

const FieldTable<RectOffset>& RectOffsetFields() {
    // Built on the first call, so registrations that run during static initialisation can use it
    // whatever the order of the files.
    static const FieldTable<RectOffset> fields = FieldTable<RectOffset>()
        .Member("left", &RectOffset::left)
        .Member("right", &RectOffset::right)
        .Member("top", &RectOffset::top)
        .Member("bottom", &RectOffset::bottom);
    return fields;
}

} // namespace engine
