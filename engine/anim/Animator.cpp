/*
 * Keeps one current clip, pointing into the controller's list, and a play time that Update moves
 * on; whether the clip is over follows from comparing that time with its length.
 */
#include "engine/anim/Animator.h"

#include "engine/core/Time.h"

namespace engine {

void Animator::SetRuntimeAnimatorController(std::shared_ptr<AnimatorController> controller) {
    m_controller = std::move(controller);
    // The clip belongs to the old controller, so the pointer must not outlive the switch.
    m_current = nullptr;
    m_time = 0;
}

void Animator::SetTrigger(const std::string& name) {
    m_firedTriggers.push_back(name);
    if (!Play(name)) m_setTriggers.insert(name);
}

void Animator::ResetTrigger(const std::string& name) { m_setTriggers.erase(name); }

bool Animator::Play(const std::string& clipName, float normalizedTime) {
    const AnimationClip* clip = m_controller ? m_controller->FindClip(clipName) : nullptr;
    if (!clip) return false;
    m_current = clip;
    // Starting at 0.5 in a 2-second clip sets 1 second.
    m_time = normalizedTime * clip->length;
    m_setTriggers.erase(clipName);
    return true;
}

std::optional<Animator::StateInfo> Animator::GetCurrentStateInfo() const {
    if (!m_current) return std::nullopt;
    // A clip without length counts as finished, which avoids dividing by zero.
    float n = m_current->length > 0 ? m_time / m_current->length : 1.0f;
    return StateInfo{m_current->name, m_current->length, n};
}

bool Animator::isPlaying() const { return m_current && m_time < m_current->length; }

void Animator::Update() {
    if (m_current) m_time += static_cast<float>(Time::deltaTime()) * m_speed;
}

} // namespace engine
