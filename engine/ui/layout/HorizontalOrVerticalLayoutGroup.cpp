/*
 * Computes and applies the layout of a single row or column of children. For each axis a
 * calculation step first totals the children's minimum, preferred and flexible sizes and stores
 * them in the base class; the later placing step reads those totals back to decide how far
 * children shrink, grow or shift. Both steps take the axis and the group's direction, so one
 * routine serves the stacking axis and the one across it. The two concrete groups differ only in
 * the direction they pass.
 */
#include "engine/ui/layout/HorizontalOrVerticalLayoutGroup.h"

#include "engine/ui/layout/LayoutUtility.h"
#include "engine/ui/RectTransform.h"

#include <algorithm>
#include "engine/assets/ComponentRegistry.h"
#include "engine/ui/UIComponentFields.h"

namespace engine {

// An uncontrolled child reports its sizeDelta as both minimum and preferred, so shrinking cannot
// affect it. Force expand raises a flexible size below 1 to 1 and leaves a larger one alone: 0
// becomes 1, 3 stays 3.
void HorizontalOrVerticalLayoutGroup::GetChildSizes(const RectTransform& child, int axis, bool controlSize,
                                                    bool forceExpand, float& min, float& preferred,
                                                    float& flexible) const {
    if (!controlSize) {
        min = child.sizeDelta()[axis];
        preferred = min;
        flexible = 0;
    } else {
        min = LayoutUtility::GetMinSize(child, axis);
        preferred = LayoutUtility::GetPreferredSize(child, axis);
        flexible = LayoutUtility::GetFlexibleSize(child, axis);
    }
    if (forceExpand) flexible = std::max(flexible, 1.0f);
}

void HorizontalOrVerticalLayoutGroup::CalcAlongAxis(int axis, bool isVertical) {
    const float combinedPadding = static_cast<float>(axis == 0 ? padding().horizontal() : padding().vertical());
    const bool controlSize = axis == 0 ? m_childControlWidth : m_childControlHeight;
    const bool useScale = axis == 0 ? m_childScaleWidth : m_childScaleHeight;
    const bool forceExpand = axis == 0 ? m_childForceExpandWidth : m_childForceExpandHeight;

    float totalMin = combinedPadding;
    float totalPreferred = combinedPadding;
    float totalFlexible = 0;
    // True when the axis runs across the stacking direction: a vertical group on axis 0 gives true
    // != false, so true; on axis 1 it gives true != true, so false.
    const bool alongOtherAxis = isVertical != (axis == 1);
    const auto& children = rectChildren();
    for (auto& child : children) {
        float min, preferred, flexible;
        GetChildSizes(*child, axis, controlSize, forceExpand, min, preferred, flexible);
        // The totals use scaled sizes because placing advances by childSize * scale; flexible is
        // scaled too, so that the shares handed out add up to the surplus.
        if (useScale) {
            float s = axis == 0 ? child->localScale().x : child->localScale().y;
            min *= s;
            preferred *= s;
            flexible *= s;
        }
        if (alongOtherAxis) {
            // Across the line children overlap in extent, so the largest one decides, with padding
            // added to each candidate rather than to the sum.
            totalMin = std::max(min + combinedPadding, totalMin);
            totalPreferred = std::max(preferred + combinedPadding, totalPreferred);
            totalFlexible = std::max(flexible, totalFlexible);
        } else {
            totalMin += min + m_spacing;
            totalPreferred += preferred + m_spacing;
            totalFlexible += flexible;
        }
    }
    // Each child added one spacing, but gaps lie only between children, so the last is taken off.
    // Three children of 100 with spacing 10 and padding 20 give 20 + 330 - 10 = 340. An empty
    // group keeps just its padding.
    if (!alongOtherAxis && !children.empty()) {
        totalMin -= m_spacing;
        totalPreferred -= m_spacing;
    }
    // Keeps preferred from falling below minimum, which the interpolation in SetChildrenAlongAxis
    // relies on.
    totalPreferred = std::max(totalMin, totalPreferred);
    SetLayoutInputForAxis(totalMin, totalPreferred, totalFlexible, axis);
}

void HorizontalOrVerticalLayoutGroup::SetChildrenAlongAxis(int axis, bool isVertical) {
    auto rt = rectTransform();
    if (!rt) return;
    const float size = rt->rect().size()[axis];
    const bool controlSize = axis == 0 ? m_childControlWidth : m_childControlHeight;
    const bool useScale = axis == 0 ? m_childScaleWidth : m_childScaleHeight;
    const bool forceExpand = axis == 0 ? m_childForceExpandWidth : m_childForceExpandHeight;
    const float alignmentOnAxis = GetAlignmentOnAxis(axis);
    const bool alongOtherAxis = isVertical != (axis == 1);

    // A copy, so that reversing the placing order leaves the group's own child list as it was.
    std::vector<std::shared_ptr<RectTransform>> children = rectChildren();
    if (m_reverseArrangement) std::reverse(children.begin(), children.end());
    auto scaleOf = [&](const RectTransform& c) {
        return useScale ? (axis == 0 ? c.localScale().x : c.localScale().y) : 1.0f;
    };

    if (alongOtherAxis) {
        const float innerSize = size - static_cast<float>(axis == 0 ? padding().horizontal() : padding().vertical());
        for (auto& child : children) {
            float min, preferred, flexible;
            GetChildSizes(*child, axis, controlSize, forceExpand, min, preferred, flexible);
            const float scale = scaleOf(*child);
            // A flexible child may fill the inner size, others stop at their preferred size, and
            // none goes below its minimum even if it then overflows. With inner size 200, minimum
            // 50 and preferred 120, the result is 120, or 200 when flexible. The inner max keeps
            // the upper bound from dropping below the lower one, which std::clamp requires.
            const float requiredSpace = std::clamp(innerSize, min, std::max(min, flexible > 0 ? size : preferred));
            const float startOffset = GetStartOffset(axis, requiredSpace * scale);
            if (controlSize) {
                SetChildAlongAxis(child, axis, startOffset, requiredSpace, scale);
            } else {
                // The child keeps its own size and is aligned inside its cell: 80 wide in a cell
                // of 200 with alignment 0.5 shifts by 60.
                const float offsetInCell = (requiredSpace - child->sizeDelta()[axis]) * alignmentOnAxis;
                SetChildAlongAxis(child, axis, startOffset + offsetInCell, scale);
            }
        }
        return;
    }

    float pos = static_cast<float>(axis == 0 ? padding().left : padding().top);
    float itemFlexibleMultiplier = 0;
    // Space beyond the preferred total either moves the whole line by the alignment, when no child
    // is flexible, or is divided by flexible size. With size 400, preferred 340 and flexible 3,
    // each flexible unit is worth 20.
    const float surplus = size - GetTotalPreferredSize(axis);
    if (surplus > 0) {
        if (GetTotalFlexibleSize(axis) == 0)
            pos = GetStartOffset(axis, GetTotalPreferredSize(axis) -
                                           static_cast<float>(axis == 0 ? padding().horizontal() : padding().vertical()));
        else if (GetTotalFlexibleSize(axis) > 0)
            itemFlexibleMultiplier = surplus / GetTotalFlexibleSize(axis);
    }
    // How far children grow from minimum to preferred. With totals 200 and 300 and a size of 250
    // it is 0.5, so a child of 40 to 80 gets 60. Equal totals skip the division by zero, and a
    // group smaller than its minimum stays at 0, letting the children overflow.
    float minMaxLerp = 0;
    if (GetTotalMinSize(axis) != GetTotalPreferredSize(axis))
        minMaxLerp = std::clamp((size - GetTotalMinSize(axis)) / (GetTotalPreferredSize(axis) - GetTotalMinSize(axis)),
                                0.0f, 1.0f);
    for (auto& child : children) {
        float min, preferred, flexible;
        GetChildSizes(*child, axis, controlSize, forceExpand, min, preferred, flexible);
        const float scale = scaleOf(*child);
        float childSize = min + (preferred - min) * minMaxLerp;
        childSize += flexible * itemFlexibleMultiplier;
        if (controlSize) {
            SetChildAlongAxis(child, axis, pos, childSize, scale);
        } else {
            const float offsetInCell = (childSize - child->sizeDelta()[axis]) * alignmentOnAxis;
            SetChildAlongAxis(child, axis, pos + offsetInCell, scale);
        }
        // Advances by the cell size, not by the child's own size, so an uncontrolled child in an
        // expanded cell still reserves all of it.
        pos += childSize * scale + m_spacing;
    }
}

// Passing true makes axis 1 the stacking axis and axis 0 the one across it; the calculation and
// placing calls must agree on this value, since placing reads the stored totals.
void VerticalLayoutGroup::CalculateLayoutInputHorizontal() {
    LayoutGroup::CalculateLayoutInputHorizontal();
    CalcAlongAxis(0, true);
}
void VerticalLayoutGroup::CalculateLayoutInputVertical() { CalcAlongAxis(1, true); }
void VerticalLayoutGroup::SetLayoutHorizontal() { SetChildrenAlongAxis(0, true); }
void VerticalLayoutGroup::SetLayoutVertical() { SetChildrenAlongAxis(1, true); }

// Here false makes axis 0 the stacking axis.
void HorizontalLayoutGroup::CalculateLayoutInputHorizontal() {
    LayoutGroup::CalculateLayoutInputHorizontal();
    CalcAlongAxis(0, false);
}
void HorizontalLayoutGroup::CalculateLayoutInputVertical() { CalcAlongAxis(1, false); }
void HorizontalLayoutGroup::SetLayoutHorizontal() { SetChildrenAlongAxis(0, false); }
void HorizontalLayoutGroup::SetLayoutVertical() { SetChildrenAlongAxis(1, false); }

} // namespace engine

namespace engine {
namespace {

// Both groups share this one field table, so a field added here becomes available under both
// registered names.
template <class T>
void RegisterLinearGroup(const char* name) {
    using G = HorizontalOrVerticalLayoutGroup;
    ComponentRegistry::Register<T>(name, FieldTable<T>()
        .Record("padding", &LayoutGroup::padding, &LayoutGroup::SetPadding, RectOffsetFields())
        .Field("childAlignment", &LayoutGroup::childAlignment, &LayoutGroup::SetChildAlignment)
        .Field("spacing", &G::spacing, &G::SetSpacing)
        .Field("childForceExpandWidth", &G::childForceExpandWidth, &G::SetChildForceExpandWidth)
        .Field("childForceExpandHeight", &G::childForceExpandHeight, &G::SetChildForceExpandHeight)
        .Field("childControlWidth", &G::childControlWidth, &G::SetChildControlWidth)
        .Field("childControlHeight", &G::childControlHeight, &G::SetChildControlHeight)
        .Field("childScaleWidth", &G::childScaleWidth, &G::SetChildScaleWidth)
        .Field("childScaleHeight", &G::childScaleHeight, &G::SetChildScaleHeight)
        .Field("reverseArrangement", &G::reverseArrangement, &G::SetReverseArrangement));
}

// The comma expression runs both registrations during static initialization and then yields true
// as the constant's value.
[[maybe_unused]] const bool kRegistered =
    (RegisterLinearGroup<VerticalLayoutGroup>("VerticalLayoutGroup"),
     RegisterLinearGroup<HorizontalLayoutGroup>("HorizontalLayoutGroup"), true);

} // namespace
} // namespace engine
