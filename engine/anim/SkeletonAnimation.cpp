/*
 * Passes each frame's delta time to the animation state, and for the UI variant also requests the
 * redraw.
 */
#include "engine/anim/SkeletonAnimation.h"

#include "engine/core/Time.h"

namespace engine {

void SkeletonAnimation::Update() { m_state.Advance(static_cast<float>(Time::deltaTime())); }

void SkeletonGraphic::Initialize(bool overwrite, bool quiet) {
    m_state.Initialize(overwrite, quiet, "SkeletonGraphic \"" + name() + "\"");
    SetAllDirty();
}

void SkeletonGraphic::Awake() {
    Graphic::Awake();
    Initialize(false, true);
}

void SkeletonGraphic::Update() {
    m_state.Advance(static_cast<float>(Time::deltaTime()));
    // With no animation set, the vertices are not marked, sparing an idle graphic the rebuild.
    if (m_state.valid() && !m_state.currentAnimation().empty()) SetVerticesDirty();
}

} // namespace engine
