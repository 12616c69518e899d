#pragma once
// Plays the clips of its controller by trigger. SetTrigger(name) is recorded
// (firedTriggers, in order) and, when the controller has a clip of that name,
// starts that clip from its beginning; the clip then runs on the scaled
// clock for its length, while the animator is enabled. A trigger with no clip
// of its name stays set until ResetTrigger.
#include "engine/anim/AnimatorController.h"
#include "engine/core/Behaviour.h"

#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace engine {

class Animator : public Behaviour {
public:
    const std::shared_ptr<AnimatorController>& runtimeAnimatorController() const { return m_controller; }
    void SetRuntimeAnimatorController(std::shared_ptr<AnimatorController> controller);

    void SetTrigger(const std::string& name);
    void ResetTrigger(const std::string& name);
    bool IsTriggerSet(const std::string& name) const { return m_setTriggers.count(name) > 0; }
    // Every SetTrigger call since the animator was made (or the log was cleared).
    const std::vector<std::string>& firedTriggers() const { return m_firedTriggers; }
    void ClearTriggerLog() { m_firedTriggers.clear(); }

    // Starts the clip of that name from `normalizedTime` (0..1); false when there is none.
    bool Play(const std::string& clipName, float normalizedTime = 0);

    struct StateInfo {
        std::string name;
        float length = 0;
        float normalizedTime = 0; // 1 and above once the clip has run to its end
    };
    // The clip being played; none before any.
    std::optional<StateInfo> GetCurrentStateInfo() const;
    bool isPlaying() const;

    float speed() const { return m_speed; }
    void SetSpeed(float speed) { m_speed = speed; }

protected:
    void Update() override;

private:
    std::shared_ptr<AnimatorController> m_controller;
    std::set<std::string> m_setTriggers;
    std::vector<std::string> m_firedTriggers;
    const AnimationClip* m_current = nullptr;
    float m_time = 0;
    float m_speed = 1;
};

} // namespace engine
