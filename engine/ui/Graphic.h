#pragma once
// The base of everything a canvas draws: a colour, whether it takes pointer
// hits (raycastTarget), and the dirty flags that the canvas update rebuilds.
// Rendering is headless: a graphic rebuilds its geometry as data (Text lays
// out its lines) but draws nothing. The renderer colour is the tint that
// controls such as Button apply on top of `color`; cross-fades apply at once.
#include "engine/core/Math.h"
#include "engine/ui/CanvasUpdateRegistry.h"
#include "engine/ui/UIBehaviour.h"

#include <memory>

namespace engine {

class Canvas;

class Graphic : public UIBehaviour, public ICanvasElement {
public:
    Color color() const { return m_color; }
    void SetColor(Color c);
    bool raycastTarget() const { return m_raycastTarget; }
    void SetRaycastTarget(bool value) { m_raycastTarget = value; }

    // The tint applied by controls (white when none).
    Color canvasRendererColor() const { return m_rendererColor; }
    void CrossFadeColor(Color target, float duration, bool ignoreTimeScale, bool useAlpha);
    void CrossFadeAlpha(float alpha, float duration, bool ignoreTimeScale);

    // The nearest enabled canvas at or above this graphic; null when none.
    std::shared_ptr<Canvas> canvas() const;

    // Whether a hit at `screenPoint` counts: false when a canvas group above
    // blocks raycasts (up to the graphic's canvas if that overrides sorting),
    // or a mask above clips the point away.
    virtual bool Raycast(Vector2 screenPoint) const;

    // Size the graphic would like to have; Image and Text have their own.
    virtual void SetNativeSize() {}

    void SetAllDirty();
    void SetLayoutDirty();
    void SetVerticesDirty();
    void SetMaterialDirty();
    bool verticesDirty() const { return m_vertsDirty; }
    // How many times the geometry was rebuilt: what a renderer would upload.
    int geometryRebuildCount() const { return m_geometryRebuildCount; }

    // ICanvasElement
    void Rebuild(CanvasUpdate executing) override;
    std::shared_ptr<Transform> ElementTransform() const override { return transform(); }
    bool IsElementDestroyed() const override { return !IsAlive(); }

protected:
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;
    void OnRectTransformDimensionsChange() override;
    void OnTransformParentChanged() override;
    // Rebuilds the geometry from the current rectangle and settings.
    virtual void UpdateGeometry() {}

private:
    void RegisterForGraphicRebuild();

    Color m_color = Color::white();
    Color m_rendererColor = Color::white();
    bool m_raycastTarget = true;
    bool m_vertsDirty = false;
    bool m_materialDirty = false;
    int m_geometryRebuildCount = 0;
};

} // namespace engine
