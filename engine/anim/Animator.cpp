/*
 * Runs one clip at a time as a pointer and a clock: Play chooses the clip, Update moves the time
 * on, and the state queries are worked out from the two. SetTrigger goes through Play, and a name
 * without a clip waits in m_setTriggers. The field table at the end covers the controller and the
 * speed, not the running clip or its time.
 */
#include "engine/anim/Animator.h"

#include "engine/core/Time.h"
#include "engine/assets/ComponentRegistry.h"

#include <nlohmann/json.hpp>

namespace engine {

// m_current points into the old controller's clip list, so it must be cleared with the swap. Set
// triggers and the trigger log are kept.
void Animator::SetRuntimeAnimatorController(std::shared_ptr<AnimatorController> controller) {
    m_controller = std::move(controller);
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
    // For a clip of 2 seconds, a normalizedTime of 0.5 starts at 1 second.
    m_time = normalizedTime * clip->length;
    m_setTriggers.erase(clipName);
    return true;
}

std::optional<Animator::StateInfo> Animator::GetCurrentStateInfo() const {
    if (!m_current) return std::nullopt;
    // A clip of zero length reads as finished, which also avoids dividing by zero. The time is not
    // capped: 3 seconds into a 2-second clip gives 1.5.
    float n = m_current->length > 0 ? m_time / m_current->length : 1.0f;
    return StateInfo{m_current->name, m_current->length, n};
}

bool Animator::isPlaying() const { return m_current && m_time < m_current->length; }

void Animator::Update() {
    if (m_current) m_time += static_cast<float>(Time::deltaTime()) * m_speed;
}

} // namespace engine

namespace engine {
namespace {

// The controller as {name, clips [{name, length}]}; null for none.
void ReadController(Animator& a, const TemplateValue& f) {
    // A missing "controller" leaves the animator as it is, while an explicit null takes its
    // controller away.
    TemplateValue c = f["controller"];
    if (!c.IsPresent()) return;
    if (c.IsNull()) {
        a.SetRuntimeAnimatorController(nullptr);
        return;
    }
    std::string name;
    c.Read("name", name);
    std::vector<AnimationClip> clips;
    TemplateValue list = c["clips"];
    for (size_t i = 0; i < list.size(); ++i) {
        AnimationClip clip;
        clip.name = list[i]["name"].As<std::string>();
        clip.length = list[i]["length"].As<float>();
        clips.push_back(std::move(clip));
    }
    a.SetRuntimeAnimatorController(std::make_shared<AnimatorController>(name, std::move(clips)));
}

void WriteController(const Animator& a, TemplateWriter& f) {
    auto& c = a.runtimeAnimatorController();
    if (!c) {
        f.SetRaw("controller", nullptr);
        return;
    }
    f.SetRecord("controller", [&](TemplateWriter& r) {
        r.Set("name", c->name());
        r.SetEmptyList("clips");
        for (auto& clip : c->animationClips())
            r.AppendRecord("clips", [&](TemplateWriter& w) {
                w.Set("name", clip.name);
                w.Set("length", clip.length);
            });
    });
}

// The comma expression makes the registration run while the program's static objects are
// initialized.
[[maybe_unused]] const bool kRegistered = (ComponentRegistry::Register<Animator>("Animator",
    FieldTable<Animator>()
        .Custom(ReadController, WriteController)
        .Field("speed", &Animator::speed, &Animator::SetSpeed)), true);

} // namespace
} // namespace engine
