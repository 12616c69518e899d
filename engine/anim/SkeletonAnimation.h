#pragma once
// The skeletal-animation components: SkeletonAnimation for scene objects and
// SkeletonGraphic for the UI (a graphic on a canvas). Both hold skeleton data
// and an animation state (SkeletonState.h), build the state when they wake
// and on Initialize, and advance it every frame.
#include "engine/anim/SkeletonState.h"
#include "engine/core/Behaviour.h"
#include "engine/ui/Graphic.h"

namespace engine {

class SkeletonAnimation : public Behaviour {
public:
    SkeletonState& state() { return m_state; }
    const SkeletonState& state() const { return m_state; }
    const std::shared_ptr<SkeletonData>& skeletonDataAsset() const { return m_state.skeletonData(); }
    void SetSkeletonDataAsset(std::shared_ptr<SkeletonData> data) { m_state.SetSkeletonData(std::move(data)); }
    // Builds the state from the data; with `overwrite` a state built before is replaced.
    void Initialize(bool overwrite, bool quiet = false) { m_state.Initialize(overwrite, quiet, "SkeletonAnimation \"" + name() + "\""); }
    bool valid() const { return m_state.valid(); }

protected:
    void Awake() override { Initialize(false, true); }
    void Update() override;

private:
    SkeletonState m_state;
};

class SkeletonGraphic : public Graphic {
public:
    SkeletonState& state() { return m_state; }
    const SkeletonState& state() const { return m_state; }
    const std::shared_ptr<SkeletonData>& skeletonDataAsset() const { return m_state.skeletonData(); }
    void SetSkeletonDataAsset(std::shared_ptr<SkeletonData> data) { m_state.SetSkeletonData(std::move(data)); }
    void Initialize(bool overwrite, bool quiet = false);
    bool valid() const { return m_state.valid(); }

protected:
    void Awake() override;
    void Update() override;

private:
    SkeletonState m_state;
};

} // namespace engine
