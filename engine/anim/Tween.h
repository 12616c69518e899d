#pragma once
// A small tween runner: animates a float from where it stands to a target
// over a duration on the frame clock.
//
//   auto t = engine::Tween::To([&] { return image->fillAmount(); },
//                              [&](float v) { image->SetFillAmount(v); }, 0.5f, 0.5);
//   t->Kill();   // stops where it stands
//
// The start value is read when the tween is made. Tweens advance once per
// frame, in the Update phase, by the scaled frame time (or the unscaled one
// after SetUpdate(true)); the first step comes in the frame after the tween
// was made. When the duration has passed the setter gets exactly the end
// value, the completion callback runs and the tween is no longer active. A
// tween with an owner object dies quietly with it.
#include "engine/core/Delegate.h"
#include "engine/core/Object.h"

#include <cstdint>
#include <functional>
#include <memory>

namespace engine {

enum class Ease { Linear = 0, InQuad = 1, OutQuad = 2, InOutQuad = 3 };

class Tween : public std::enable_shared_from_this<Tween> {
public:
    static std::shared_ptr<Tween> To(std::function<float()> getter, std::function<void(float)> setter, float endValue,
                                     double duration);

    bool IsActive() const { return m_active; }
    bool IsComplete() const { return m_complete; }
    // Stops the tween; with `complete` the end value is set and the completion runs first.
    void Kill(bool complete = false);

    std::shared_ptr<Tween> SetEase(Ease ease);
    std::shared_ptr<Tween> SetUpdate(bool ignoreTimeScale);
    std::shared_ptr<Tween> SetOwner(const std::shared_ptr<Object>& owner);
    std::shared_ptr<Tween> OnComplete(Action<> onComplete);

    float startValue() const { return m_start; }
    float endValue() const { return m_end; }
    double duration() const { return m_duration; }
    double elapsed() const { return m_elapsed; }

    // Every tween that is still active.
    static int activeTweenCount();
    // Advances every active tween by one frame (the runner calls it).
    static void StepAll(double scaledDelta, double unscaledDelta);

private:
    Tween() = default;
    void Step(double scaledDelta, double unscaledDelta);
    void Apply(float t);
    void Complete();

    std::function<void(float)> m_setter;
    float m_start = 0, m_end = 0;
    double m_duration = 0, m_elapsed = 0;
    Ease m_ease = Ease::Linear;
    bool m_ignoreTimeScale = false;
    bool m_hasOwner = false;
    std::weak_ptr<Object> m_owner;
    Action<> m_onComplete;
    bool m_active = true;
    bool m_complete = false;
    int64_t m_madeInFrame = 0;
};

} // namespace engine
