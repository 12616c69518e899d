/*
 * Moves float values over time from one shared list of tweens. To adds a tween and makes sure a
 * runner object exists; the runner's Update then calls StepAll, which steps each tween and
 * afterwards drops the inactive ones. Killing or completing a tween only marks it inactive, so the
 * list is not changed while it is being walked.
 */
#include "engine/anim/Tween.h"

#include "engine/core/Behaviour.h"
#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/core/detail/SafeCall.h"

#include <algorithm>
#include <vector>

namespace engine {

namespace {

std::vector<std::shared_ptr<Tween>>& Active() {
    static std::vector<std::shared_ptr<Tween>> tweens;
    return tweens;
}

// Drives the tweens from the frame loop; lives on a scene object of its own
// that survives scene changes, made when the first tween starts.
class TweenRunner : public Behaviour {
protected:
    void Update() override { Tween::StepAll(Time::deltaTime(), Time::unscaledDeltaTime()); }
    // The runner only goes when the engine is reset: its tweens go with it.
    void OnDestroy() override {
        sm_instance.reset();
        // The list is emptied before the kills. Kill without complete runs neither the setter nor
        // the completion callback.
        auto tweens = std::move(Active());
        Active().clear();
        for (auto& t : tweens) t->Kill();
    }

public:
    static void Ensure() {
        // A runner can be destroyed while something still holds its pointer, so locking alone is
        // not enough.
        if (auto r = sm_instance.lock(); r && r->IsAlive()) return;
        auto go = GameObject::Create("[TweenRunner]");
        go->SetSurvivesSceneChange(true);
        sm_instance = go->AddComponent<TweenRunner>();
    }

private:
    static inline std::weak_ptr<TweenRunner> sm_instance;
};

float Eased(Ease ease, float t) {
    switch (ease) {
    case Ease::Linear: return t;
    case Ease::InQuad: return t * t;
    case Ease::OutQuad: return t * (2 - t);
    // The two halves meet at 0.5: t = 0.25 gives 0.125 and t = 0.75 gives 0.875.
    case Ease::InOutQuad: return t < 0.5f ? 2 * t * t : -1 + (4 - 2 * t) * t;
    }
    return t;
}

} // namespace

std::shared_ptr<Tween> Tween::To(std::function<float()> getter, std::function<void(float)> setter, float endValue,
                                 double duration) {
    std::shared_ptr<Tween> t(new Tween());
    t->m_setter = std::move(setter);
    // The start value is read once, here; later outside changes to the target are overwritten by
    // the next step.
    t->m_start = getter ? getter() : 0;
    t->m_end = endValue;
    t->m_duration = std::max(0.0, duration);
    // Step waits for a later frame, so a new tween does not consume the delta of the frame it was
    // made in.
    t->m_madeInFrame = Time::frameCount();
    Active().push_back(t);
    TweenRunner::Ensure();
    return t;
}

std::shared_ptr<Tween> Tween::SetEase(Ease ease) {
    m_ease = ease;
    return shared_from_this();
}

std::shared_ptr<Tween> Tween::SetUpdate(bool ignoreTimeScale) {
    m_ignoreTimeScale = ignoreTimeScale;
    return shared_from_this();
}

std::shared_ptr<Tween> Tween::SetOwner(const std::shared_ptr<Object>& owner) {
    m_owner = owner;
    // Tells a tween that had no owner from one whose owner is gone; the weak pointer is empty in
    // both cases.
    m_hasOwner = owner != nullptr;
    return shared_from_this();
}

std::shared_ptr<Tween> Tween::OnComplete(Action<> onComplete) {
    m_onComplete = std::move(onComplete);
    return shared_from_this();
}

void Tween::Apply(float t) {
    if (m_setter) m_setter(m_start + (m_end - m_start) * Eased(m_ease, t));
}

void Tween::Complete() {
    // Marked inactive before the callbacks, so a Kill from inside them returns at once.
    m_active = false;
    m_complete = true;
    if (m_setter) m_setter(m_end);
    if (m_onComplete) m_onComplete();
}

void Tween::Kill(bool complete) {
    if (!m_active) return;
    if (complete) Complete();
    m_active = false;
}

void Tween::Step(double scaledDelta, double unscaledDelta) {
    if (!m_active || Time::frameCount() <= m_madeInFrame) return;
    if (m_hasOwner) {
        auto owner = m_owner.lock();
        if (!owner || !owner->IsAlive()) {
            // An owner's death stops the tween where it is, without completing it.
            m_active = false;
            return;
        }
    }
    m_elapsed += m_ignoreTimeScale ? unscaledDelta : scaledDelta;
    // A zero duration ends here on its first step, before the division below.
    if (m_elapsed >= m_duration) {
        m_elapsed = m_duration;
        Complete();
        return;
    }
    Apply(static_cast<float>(m_elapsed / m_duration));
}

void Tween::StepAll(double scaledDelta, double unscaledDelta) {
    auto snapshot = Active(); // callbacks may start or kill tweens
    for (auto& t : snapshot)
        detail::SafeCall([&] { t->Step(scaledDelta, unscaledDelta); }, "tween");
    auto& list = Active();
    // Works on the live list and not the snapshot, so tweens started by callbacks stay.
    list.erase(std::remove_if(list.begin(), list.end(), [](auto& t) { return !t->m_active; }), list.end());
}

int Tween::activeTweenCount() {
    auto& list = Active();
    // Killed tweens remain listed until the next StepAll, so the list's size would count too many.
    return static_cast<int>(std::count_if(list.begin(), list.end(), [](auto& t) { return t->m_active; }));
}

} // namespace engine
