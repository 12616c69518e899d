#pragma once
// Sets the scale factor of the root canvas on its object. With
// ScaleWithScreenSize the UI is designed for a reference resolution and
// scaled to the screen:
//   MatchWidthOrHeight: 2 ^ lerp(log2(W / refW), log2(H / refH), match)
//     (match 0 follows the width, 1 the height)
//   Expand: the smaller of W / refW and H / refH (the design frame fits)
//   Shrink: the larger of the two (the design frame covers the screen)
// ConstantPixelSize uses scaleFactor as it is. The canvas takes the factor
// whenever it sizes itself to the screen (every canvas update).
#include "engine/core/Math.h"
#include "engine/ui/UIBehaviour.h"

namespace engine {

class CanvasScaler : public UIBehaviour {
public:
    enum class ScaleMode { ConstantPixelSize = 0, ScaleWithScreenSize = 1 };
    enum class ScreenMatchMode { MatchWidthOrHeight = 0, Expand = 1, Shrink = 2 };

    ScaleMode uiScaleMode() const { return m_uiScaleMode; }
    void SetUiScaleMode(ScaleMode mode) { m_uiScaleMode = mode; Handle(); }
    Vector2 referenceResolution() const { return m_referenceResolution; }
    void SetReferenceResolution(Vector2 r) { m_referenceResolution = r; Handle(); }
    ScreenMatchMode screenMatchMode() const { return m_screenMatchMode; }
    void SetScreenMatchMode(ScreenMatchMode mode) { m_screenMatchMode = mode; Handle(); }
    float matchWidthOrHeight() const { return m_matchWidthOrHeight; }
    // Clamped to 0..1.
    void SetMatchWidthOrHeight(float match);
    float scaleFactor() const { return m_scaleFactor; }
    void SetScaleFactor(float factor) { m_scaleFactor = factor; Handle(); }
    float referencePixelsPerUnit() const { return m_referencePixelsPerUnit; }
    void SetReferencePixelsPerUnit(float value) { m_referencePixelsPerUnit = value; Handle(); }

    // The factor for the current screen size.
    float ComputeScaleFactor() const;
    // Applies the factor to the canvas now.
    void Handle();

protected:
    void OnEnable() override { Handle(); }
    void OnDisable() override;

private:
    ScaleMode m_uiScaleMode = ScaleMode::ConstantPixelSize;
    Vector2 m_referenceResolution{800, 600};
    ScreenMatchMode m_screenMatchMode = ScreenMatchMode::MatchWidthOrHeight;
    float m_matchWidthOrHeight = 0;
    float m_scaleFactor = 1;
    float m_referencePixelsPerUnit = 100;
};

} // namespace engine
