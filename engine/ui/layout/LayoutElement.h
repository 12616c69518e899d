#pragma once
// Sizes set by hand for the layout: any value of 0 or more overrides what the
// object's other layout elements report (priority 1 beats their 0); -1 leaves
// it to them. ignoreLayout takes the object out of its parent group's layout.
#include "engine/ui/layout/ILayoutElement.h"
#include "engine/ui/UIBehaviour.h"

namespace engine {

class LayoutElement : public UIBehaviour, public ILayoutElement, public ILayoutIgnorer {
public:
    bool ignoreLayout() const override { return m_ignoreLayout; }
    void SetIgnoreLayout(bool v) { m_ignoreLayout = v; SetDirty(); }
    void SetMinWidth(float v) { m_minWidth = v; SetDirty(); }
    void SetMinHeight(float v) { m_minHeight = v; SetDirty(); }
    void SetPreferredWidth(float v) { m_preferredWidth = v; SetDirty(); }
    void SetPreferredHeight(float v) { m_preferredHeight = v; SetDirty(); }
    void SetFlexibleWidth(float v) { m_flexibleWidth = v; SetDirty(); }
    void SetFlexibleHeight(float v) { m_flexibleHeight = v; SetDirty(); }
    void SetLayoutPriority(int v) { m_layoutPriority = v; SetDirty(); }

    void CalculateLayoutInputHorizontal() override {}
    void CalculateLayoutInputVertical() override {}
    float minWidth() const override { return m_minWidth; }
    float preferredWidth() const override { return m_preferredWidth; }
    float flexibleWidth() const override { return m_flexibleWidth; }
    float minHeight() const override { return m_minHeight; }
    float preferredHeight() const override { return m_preferredHeight; }
    float flexibleHeight() const override { return m_flexibleHeight; }
    int layoutPriority() const override { return m_layoutPriority; }

protected:
    void OnEnable() override { SetDirty(); }
    void OnDisable() override { SetDirty(); }
    void OnTransformParentChanged() override { SetDirty(); }

private:
    void SetDirty();

    bool m_ignoreLayout = false;
    float m_minWidth = -1, m_minHeight = -1;
    float m_preferredWidth = -1, m_preferredHeight = -1;
    float m_flexibleWidth = -1, m_flexibleHeight = -1;
    int m_layoutPriority = 1;
};

} // namespace engine
