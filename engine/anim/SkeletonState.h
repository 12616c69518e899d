#pragma once
// The animation state of a skeletal-animation component: the skeleton data
// it was built from, the animation playing (by name, looping or not) and the
// time into it on the scaled frame clock. Initialize builds the state from
// the data: with `overwrite` it replaces a state built before; problems
// (no data, an unknown starting animation) are written to the log as
// warnings unless `quiet`.
#include <memory>
#include <string>

namespace engine {

class SkeletonData;

class SkeletonState {
public:
    const std::shared_ptr<SkeletonData>& skeletonData() const { return m_data; }
    void SetSkeletonData(std::shared_ptr<SkeletonData> data) { m_data = std::move(data); }
    const std::string& startingAnimation() const { return m_startingAnimation; }
    void SetStartingAnimation(std::string name) { m_startingAnimation = std::move(name); }
    bool startingLoop() const { return m_startingLoop; }
    void SetStartingLoop(bool loop) { m_startingLoop = loop; }
    float timeScale() const { return m_timeScale; }
    void SetTimeScale(float s) { m_timeScale = s; }

    // `owner` names the component in warnings.
    void Initialize(bool overwrite, bool quiet, const std::string& owner);
    bool valid() const { return m_valid; }
    // How many times a state was built.
    int initializeCount() const { return m_initializeCount; }

    // False (and a warning) when the data has no such animation.
    bool SetAnimation(const std::string& name, bool loop, const std::string& owner);
    void ClearAnimation();
    const std::string& currentAnimation() const { return m_current; }
    bool currentLoop() const { return m_currentLoop; }
    // Seconds since the current animation started.
    float animationTime() const { return m_time; }
    void Advance(float deltaTime);
    // The data the state was built from (the data may have been set anew since).
    const std::shared_ptr<SkeletonData>& builtFrom() const { return m_builtFrom; }

private:
    std::shared_ptr<SkeletonData> m_data;
    std::shared_ptr<SkeletonData> m_builtFrom;
    std::string m_startingAnimation;
    bool m_startingLoop = true;
    float m_timeScale = 1;
    bool m_valid = false;
    int m_initializeCount = 0;
    std::string m_current;
    bool m_currentLoop = false;
    float m_time = 0;
};

} // namespace engine
