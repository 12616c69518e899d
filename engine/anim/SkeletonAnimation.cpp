/*
 * Drives the two skeleton components from the scaled frame clock and registers their saved fields.
 * The animation itself lives in each component's SkeletonState; SkeletonGraphic adds the marking
 * that gets its UI drawing renewed.
 */
#include "engine/anim/SkeletonAnimation.h"

#include "engine/core/Time.h"
#include "engine/assets/ComponentRegistry.h"
#include "engine/ui/UIComponentFields.h"
#include "engine/assets/SkeletonData.h"

namespace engine {

void SkeletonAnimation::Update() { m_state.Advance(static_cast<float>(Time::deltaTime())); }

// A rebuilt state can change everything drawn, so the whole graphic is marked and not just its
// vertices.
void SkeletonGraphic::Initialize(bool overwrite, bool quiet) {
    m_state.Initialize(overwrite, quiet, "SkeletonGraphic \"" + name() + "\"");
    SetAllDirty();
}

// The base class wakes first. Passing false for overwrite keeps a state that was built before
// waking.
void SkeletonGraphic::Awake() {
    Graphic::Awake();
    Initialize(false, true);
}

void SkeletonGraphic::Update() {
    m_state.Advance(static_cast<float>(Time::deltaTime()));
    // Without a valid state and a named animation the pose does not move, so the vertices are left
    // alone.
    if (m_state.valid() && !m_state.currentAnimation().empty()) SetVerticesDirty();
}

} // namespace engine

namespace engine {
namespace {

// The saved fields of both skeleton components: the data asset and the
// starting state.
template <class T>
FieldTable<T> SkeletonFields() {
    // Each accessor goes through members that both components have, so one template serves both.
    // The starting values only take effect when a state is built.
    return FieldTable<T>()
        .Field("skeletonDataAsset", &T::skeletonDataAsset, &T::SetSkeletonDataAsset)
        .Field("startingAnimation", [](const T& s) { return s.state().startingAnimation(); },
               [](T& s, std::string v) { s.state().SetStartingAnimation(v); })
        .Field("startingLoop", [](const T& s) { return s.state().startingLoop(); },
               [](T& s, bool v) { s.state().SetStartingLoop(v); })
        .Field("timeScale", [](const T& s) { return s.state().timeScale(); },
               [](T& s, float v) { s.state().SetTimeScale(v); });
}

[[maybe_unused]] const bool kRegistered =
    (ComponentRegistry::Register<SkeletonAnimation>("SkeletonAnimation", SkeletonFields<SkeletonAnimation>()),
     ComponentRegistry::Register<SkeletonGraphic>("SkeletonGraphic",
         FieldTable<SkeletonGraphic>().Include(GraphicFields()).Include(SkeletonFields<SkeletonGraphic>())),
     true);

} // namespace
} // namespace engine
