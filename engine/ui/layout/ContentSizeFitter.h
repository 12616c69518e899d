#pragma once
// Sizes its own rectangle to the minimum or preferred size that the
// object's layout elements report, per axis, in the layout's control step.
#include "engine/ui/DrivenRectTransformTracker.h"
#include "engine/ui/layout/ILayoutElement.h"
#include "engine/ui/UIBehaviour.h"

namespace engine {

class ContentSizeFitter : public UIBehaviour, public ILayoutSelfController {
public:
    enum class FitMode { Unconstrained = 0, MinSize = 1, PreferredSize = 2 };

    FitMode horizontalFit() const { return m_horizontalFit; }
    void SetHorizontalFit(FitMode m) { m_horizontalFit = m; SetDirty(); }
    FitMode verticalFit() const { return m_verticalFit; }
    void SetVerticalFit(FitMode m) { m_verticalFit = m; SetDirty(); }

    void SetLayoutHorizontal() override;
    void SetLayoutVertical() override;

protected:
    void OnEnable() override { SetDirty(); }
    void OnDisable() override;
    void OnRectTransformDimensionsChange() override;

private:
    void HandleSelfFittingAlongAxis(int axis);
    void SetDirty();

    FitMode m_horizontalFit = FitMode::Unconstrained;
    FitMode m_verticalFit = FitMode::Unconstrained;
    DrivenRectTransformTracker m_tracker;
};

} // namespace engine
