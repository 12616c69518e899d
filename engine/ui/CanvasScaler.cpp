/*
 * Works out a scale factor from the settings and the screen size and hands it to the root canvas
 * on the same object. Setters and enabling push it through Handle, while the canvas itself calls
 * ComputeScaleFactor whenever it refits to the screen.
 */
#include "engine/ui/CanvasScaler.h"

#include "engine/ui/Canvas.h"
#include "engine/ui/Screen.h"

#include <algorithm>
#include <cmath>
#include "engine/assets/ComponentRegistry.h"

namespace engine {

void CanvasScaler::SetMatchWidthOrHeight(float match) {
    m_matchWidthOrHeight = std::clamp(match, 0.0f, 1.0f);
    Handle();
}

float CanvasScaler::ComputeScaleFactor() const {
    if (m_uiScaleMode == ScaleMode::ConstantPixelSize) return m_scaleFactor > 0 ? m_scaleFactor : 1;
    const float w = static_cast<float>(Screen::width());
    const float h = static_cast<float>(Screen::height());
    // A reference side of 0 or less counts as 1, which keeps the divisions below defined.
    const float rw = m_referenceResolution.x > 0 ? m_referenceResolution.x : 1;
    const float rh = m_referenceResolution.y > 0 ? m_referenceResolution.y : 1;
    switch (m_screenMatchMode) {
    case ScreenMatchMode::MatchWidthOrHeight: {
        const float logW = std::log2(w / rw);
        const float logH = std::log2(h / rh);
        // Blending logarithms lets opposite ratios cancel out: for a reference of 800 x 600, a
        // 1600 x 300 screen gives 1 and -1, so match 0.5 yields factor 1, where a plain average of
        // 2 and 0.5 would give 1.25.
        return std::exp2(logW + (logH - logW) * m_matchWidthOrHeight);
    }
    case ScreenMatchMode::Expand: return std::min(w / rw, h / rh);
    case ScreenMatchMode::Shrink: return std::max(w / rw, h / rh);
    }
    return 1;
}

void CanvasScaler::Handle() {
    if (!isActiveAndEnabled()) return;
    auto canvas = GetComponent<Canvas>();
    if (!canvas || !canvas->isRootCanvas()) return;
    canvas->SetReferencePixelsPerUnit(m_referencePixelsPerUnit);
    canvas->SetScaleFactor(ComputeScaleFactor());
}

// Puts back the defaults of Canvas. Unlike Handle, this does not ask whether the canvas is a root,
// so a nested one is reset too.
void CanvasScaler::OnDisable() {
    auto canvas = GetComponent<Canvas>();
    if (!canvas) return;
    canvas->SetScaleFactor(1);
    canvas->SetReferencePixelsPerUnit(100);
}

} // namespace engine

namespace engine {
namespace {

[[maybe_unused]] const bool kRegistered = (ComponentRegistry::Register<CanvasScaler>("CanvasScaler",
    FieldTable<CanvasScaler>()
        .Field("uiScaleMode", &CanvasScaler::uiScaleMode, &CanvasScaler::SetUiScaleMode)
        .Field("referenceResolution", &CanvasScaler::referenceResolution, &CanvasScaler::SetReferenceResolution)
        .Field("screenMatchMode", &CanvasScaler::screenMatchMode, &CanvasScaler::SetScreenMatchMode)
        .Field("matchWidthOrHeight", &CanvasScaler::matchWidthOrHeight, &CanvasScaler::SetMatchWidthOrHeight)
        .Field("scaleFactor", &CanvasScaler::scaleFactor, &CanvasScaler::SetScaleFactor)
        .Field("referencePixelsPerUnit", &CanvasScaler::referencePixelsPerUnit, &CanvasScaler::SetReferencePixelsPerUnit)), true);

} // namespace
} // namespace engine
