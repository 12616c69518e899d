#pragma once
// The canvas update: once per frame, in the frame loop's layout phase (after
// LateUpdate), every root canvas takes the screen's size, then the elements
// registered for a layout rebuild run their Prelayout, Layout and PostLayout
// steps (shallowest first), then the elements registered for a graphic
// rebuild run PreRender and LatePreRender. Each element registers once per
// update. An element registered for layout while layouts are being rebuilt
// joins the running pass from its current step on; registering for graphics
// while graphics are being rebuilt is refused with an error in the log (the
// element would miss its rebuild). Canvas::ForceUpdateCanvases runs the same
// update at once.
#include <memory>
#include <vector>

namespace engine {

class Transform;

enum class CanvasUpdate { Prelayout = 0, Layout = 1, PostLayout = 2, PreRender = 3, LatePreRender = 4 };

// Something the canvas update rebuilds: a layout root, a graphic, a scroll view.
class ICanvasElement {
public:
    virtual ~ICanvasElement() = default;
    virtual void Rebuild(CanvasUpdate executing) = 0;
    // The element's place in the hierarchy (layout queues run shallowest first).
    virtual std::shared_ptr<Transform> ElementTransform() const = 0;
    // Called once the layout (or graphic) rebuild of the whole queue has finished.
    virtual void LayoutComplete() {}
    virtual void GraphicUpdateComplete() {}
    virtual bool IsElementDestroyed() const = 0;
    // Two elements with the same key are the same registration (a rebuilder per layout root).
    virtual const void* ElementKey() const { return this; }
};

class CanvasUpdateRegistry {
public:
    // True when newly added; false when already queued or refused.
    static bool TryRegisterCanvasElementForLayoutRebuild(const std::shared_ptr<ICanvasElement>& element);
    static bool TryRegisterCanvasElementForGraphicRebuild(const std::shared_ptr<ICanvasElement>& element);
    static void UnRegisterCanvasElementForRebuild(const ICanvasElement* element);
    static bool IsRebuildingLayout();
    static bool IsRebuildingGraphics();
    static bool IsQueuedForLayout(const ICanvasElement* element);
    static bool IsQueuedForGraphics(const ICanvasElement* element);

    // Runs the whole update now; does nothing when an update is already running.
    static void PerformUpdate();

    // Canvases report themselves so that the frame loop runs the update while
    // at least one is enabled.
    static void CanvasEnabled();
    static void CanvasDisabled();
};

} // namespace engine
