#pragma once
// Lays children out in one line, one after the other along the group's axis
// with `spacing` between them, inside the padding.
//
// As a layout element the group reports, along its axis, the sum of its
// children's sizes plus the spacing and padding, and across it the largest
// child plus padding. With childControlWidth/Height the group sets the
// children's sizes (between their minimum and preferred sizes, plus a share
// of any surplus by their flexible sizes); otherwise it only positions them
// and uses their own sizes. childForceExpand makes every child flexible.
#include "engine/ui/layout/LayoutGroup.h"

namespace engine {

class HorizontalOrVerticalLayoutGroup : public LayoutGroup {
public:
    float spacing() const { return m_spacing; }
    void SetSpacing(float v) { if (v != m_spacing) { m_spacing = v; SetDirty(); } }
    bool childForceExpandWidth() const { return m_childForceExpandWidth; }
    void SetChildForceExpandWidth(bool v) { m_childForceExpandWidth = v; SetDirty(); }
    bool childForceExpandHeight() const { return m_childForceExpandHeight; }
    void SetChildForceExpandHeight(bool v) { m_childForceExpandHeight = v; SetDirty(); }
    bool childControlWidth() const { return m_childControlWidth; }
    void SetChildControlWidth(bool v) { m_childControlWidth = v; SetDirty(); }
    bool childControlHeight() const { return m_childControlHeight; }
    void SetChildControlHeight(bool v) { m_childControlHeight = v; SetDirty(); }
    bool childScaleWidth() const { return m_childScaleWidth; }
    void SetChildScaleWidth(bool v) { m_childScaleWidth = v; SetDirty(); }
    bool childScaleHeight() const { return m_childScaleHeight; }
    void SetChildScaleHeight(bool v) { m_childScaleHeight = v; SetDirty(); }
    bool reverseArrangement() const { return m_reverseArrangement; }
    void SetReverseArrangement(bool v) { m_reverseArrangement = v; SetDirty(); }

protected:
    void CalcAlongAxis(int axis, bool isVertical);
    void SetChildrenAlongAxis(int axis, bool isVertical);

private:
    void GetChildSizes(const RectTransform& child, int axis, bool controlSize, bool forceExpand, float& min,
                       float& preferred, float& flexible) const;

    float m_spacing = 0;
    bool m_childForceExpandWidth = true;
    bool m_childForceExpandHeight = true;
    bool m_childControlWidth = true;
    bool m_childControlHeight = true;
    bool m_childScaleWidth = false;
    bool m_childScaleHeight = false;
    bool m_reverseArrangement = false;
};

// Children from top to bottom.
class VerticalLayoutGroup : public HorizontalOrVerticalLayoutGroup {
public:
    void CalculateLayoutInputHorizontal() override;
    void CalculateLayoutInputVertical() override;
    void SetLayoutHorizontal() override;
    void SetLayoutVertical() override;
};

// Children from left to right.
class HorizontalLayoutGroup : public HorizontalOrVerticalLayoutGroup {
public:
    void CalculateLayoutInputHorizontal() override;
    void CalculateLayoutInputVertical() override;
    void SetLayoutHorizontal() override;
    void SetLayoutVertical() override;
};

} // namespace engine
