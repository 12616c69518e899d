#pragma once
// Hit-tests the graphics of its canvas (the canvas on the same object; the
// graphics whose nearest canvas it is - a nested canvas needs a raycaster of
// its own). A graphic is hit when it is active, takes hits (raycastTarget),
// contains the point and no canvas group above it blocks raycasts. Hits are
// ordered by draw order, topmost first, and carry the sorting layer and
// order that their canvas draws with.
#include "engine/ui/events/BaseRaycaster.h"

namespace engine {

class Canvas;

class GraphicRaycaster : public BaseRaycaster {
public:
    void Raycast(const PointerEventData& eventData, std::vector<RaycastResult>& resultAppendList) override;

protected:
    void Awake() override;
};

// Sibling indexes from the scene root down to `go` (root objects by their
// place among the scene's roots).
std::vector<int> HierarchyPath(const GameObject& go);

} // namespace engine
