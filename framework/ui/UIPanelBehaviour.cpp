/*
 * Turns the saved panel settings into a background colour and into timed animations. The end of an
 * animation is not reported by the animator but reckoned from the length of the clip named like
 * the trigger, so both must be called "open" or "close" for the wait to match.
 */
#include "framework/ui/UIPanelBehaviour.h"

#include "engine/anim/Animator.h"

namespace vela {

const engine::Color UIPanelBehaviour::sm_BgColor_Alpha{0, 0, 0, 0};
const engine::Color UIPanelBehaviour::sm_BgColor_HalfAlphaBlack{0, 0, 0, 0.7f};

engine::Color UIPanelBehaviour::bgColor() const {
    switch (m_BgShowType) {
    case UIPanelBgShowType::Alpha: return sm_BgColor_Alpha;
    case UIPanelBgShowType::HalfAlphaBlack: return sm_BgColor_HalfAlphaBlack;
    case UIPanelBgShowType::CustomColor: return m_CustomBgColor;
    }
    return engine::Color{1, 1, 1, 1};
}

bool UIPanelBehaviour::ExistValidAnimator() const {
    auto animator = GetComponent<engine::Animator>();
    // A disabled animator fails this test, so UIPanel skips the wait; PlayAnim itself tests only
    // that one is present.
    return animator && animator->enabled();
}

void UIPanelBehaviour::PlayOpenAnim(const engine::Action<>& onFinish) { PlayAnim(kOpenAnimName, onFinish); }
void UIPanelBehaviour::PlayCloseAnim(const engine::Action<>& onFinish) { PlayAnim(kCloseAnimName, onFinish); }

void UIPanelBehaviour::PlayAnim(const char* name, const engine::Action<>& onFinish) {
    auto animator = GetComponent<engine::Animator>();
    if (!animator) {
        if (onFinish) onFinish();
        return;
    }
    animator->SetTrigger(name);
    float duration = 0;
    if (const auto& controller = animator->runtimeAnimatorController())
        if (const auto* clip = controller->FindClip(name)) duration = clip->length;
    StartFrameTask(DoAfterSeconds(duration, onFinish));
}

// The callback is taken by value because the coroutine outlives the call that started it; a
// reference could dangle before the wait ends.
engine::FrameTask UIPanelBehaviour::DoAfterSeconds(float seconds, engine::Action<> onFinish) {
    co_await engine::WaitForSeconds{seconds};
    if (onFinish) onFinish();
}

} // namespace vela
