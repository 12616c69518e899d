#pragma once
// A camera: what the scene is drawn through. The headless engine renders
// nothing, so a camera only carries its settings for code that reads them
// (UI canvases render as overlays and need no camera).
#include "engine/core/Behaviour.h"
#include "engine/core/Math.h"

namespace engine {

class Camera : public Behaviour {
public:
    bool orthographic() const { return m_orthographic; }
    void SetOrthographic(bool v) { m_orthographic = v; }
    float orthographicSize() const { return m_orthographicSize; }
    void SetOrthographicSize(float v) { m_orthographicSize = v; }
    float depth() const { return m_depth; }
    void SetDepth(float v) { m_depth = v; }
    Color backgroundColor() const { return m_backgroundColor; }
    void SetBackgroundColor(Color c) { m_backgroundColor = c; }

private:
    bool m_orthographic = false;
    float m_orthographicSize = 5;
    float m_depth = 0;
    Color m_backgroundColor{0.19f, 0.30f, 0.47f, 0};
};

} // namespace engine
