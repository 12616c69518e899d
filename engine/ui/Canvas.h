#pragma once
// A canvas: the root of a UI tree that is drawn as one. Canvases render as
// screen-space overlays: a root canvas (one with no enabled canvas above it)
// covers the screen, its rectangle taking the screen's size divided by its
// scale factor (set by a CanvasScaler on the same object, 1 without one).
// Canvases draw by sorting layer, then sorting order. A nested canvas draws
// as part of its parent canvas unless it overrides the sorting, in which
// case its own sorting layer and order apply.
#include "engine/ui/UIBehaviour.h"

#include <memory>
#include <string>
#include <vector>

namespace engine {

enum class RenderMode { ScreenSpaceOverlay = 0 };

class Canvas : public UIBehaviour {
public:
    RenderMode renderMode() const { return m_renderMode; }
    void SetRenderMode(RenderMode mode) { m_renderMode = mode; }

    const std::string& sortingLayerName() const { return m_sortingLayerName; }
    void SetSortingLayerName(std::string name) { m_sortingLayerName = std::move(name); }
    int sortingLayerValue() const;
    int sortingOrder() const { return m_sortingOrder; }
    void SetSortingOrder(int order) { m_sortingOrder = order; }
    // Only nested canvases can override; a root canvas always sorts by its own values.
    bool overrideSorting() const { return m_overrideSorting; }
    void SetOverrideSorting(bool value);

    float scaleFactor() const { return m_scaleFactor; }
    // Values of 0 or less are ignored.
    void SetScaleFactor(float factor);
    float referencePixelsPerUnit() const { return m_referencePixelsPerUnit; }
    void SetReferencePixelsPerUnit(float value) { m_referencePixelsPerUnit = value; }

    bool isRootCanvas() const;
    // The nearest enabled canvas above this one; null for a root canvas.
    std::shared_ptr<Canvas> parentCanvas() const;
    std::shared_ptr<Canvas> rootCanvas();
    // The canvas whose sorting this one draws with: itself when it is a root
    // canvas or overrides the sorting, else its parent's.
    std::shared_ptr<Canvas> sortingCanvas();

    // Runs the canvas update (layout, then graphics) at once.
    static void ForceUpdateCanvases();
    // Every enabled canvas, in the order they were enabled.
    static std::vector<std::shared_ptr<Canvas>> allCanvases();
    // Sizes and places every root canvas to cover the screen.
    static void UpdateRootCanvases();
    // This canvas only (when it is a root canvas).
    void UpdateRootRect();

    // The nearest enabled canvas at or above `t`.
    static std::shared_ptr<Canvas> FindCanvasAbove(const std::shared_ptr<Transform>& t);

protected:
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnTransformParentChanged() override;

private:
    RenderMode m_renderMode = RenderMode::ScreenSpaceOverlay;
    std::string m_sortingLayerName = "Default";
    int m_sortingOrder = 0;
    bool m_overrideSorting = false;
    float m_scaleFactor = 1;
    float m_referencePixelsPerUnit = 100;
};

// Gives the object a rectangle transform when it has none (UI components need one).
std::shared_ptr<RectTransform> EnsureRectTransform(GameObject& go);

} // namespace engine
