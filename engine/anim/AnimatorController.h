#pragma once
// An animator's controller: its animation clips (name and length in seconds)
// in their order. Controllers are shared: several animators may use one.
#include <memory>
#include <string>
#include <vector>

namespace engine {

struct AnimationClip {
    std::string name;
    float length = 0; // seconds
};

class AnimatorController {
public:
    AnimatorController() = default;
    AnimatorController(std::string name, std::vector<AnimationClip> clips)
        : m_name(std::move(name)), m_clips(std::move(clips)) {}

    const std::string& name() const { return m_name; }
    const std::vector<AnimationClip>& animationClips() const { return m_clips; }
    // The first clip of that name; null when none.
    const AnimationClip* FindClip(const std::string& name) const {
        for (auto& c : m_clips)
            if (c.name == name) return &c;
        return nullptr;
    }

private:
    std::string m_name;
    std::vector<AnimationClip> m_clips;
};

} // namespace engine
