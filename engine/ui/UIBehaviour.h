#pragma once
// The base of every UI component. Besides the lifecycle hooks it receives the
// UI notifications: its rectangle changed size, a canvas group above it
// changed, or the canvas above it changed.
#include "engine/core/Behaviour.h"

namespace engine {

class RectTransform;
class GameObject;

class UIBehaviour : public Behaviour {
public:
    // Active in the hierarchy and enabled.
    bool IsActive() const { return isActiveAndEnabled(); }
    bool IsDestroyed() const { return !IsAlive(); }

    // The object's rectangle transform; null when the object has none.
    std::shared_ptr<RectTransform> rectTransform() const;

    // Deliver the notifications to the UI components of one object.
    static void NotifyRectTransformDimensionsChange(const GameObject& go);
    // ... of an object and every object below it.
    static void NotifyCanvasGroupChanged(const GameObject& root);
    static void NotifyCanvasHierarchyChanged(const GameObject& root);

protected:
    virtual void OnRectTransformDimensionsChange() {}
    virtual void OnCanvasGroupChanged() {}
    virtual void OnCanvasHierarchyChanged() {}
};

} // namespace engine
