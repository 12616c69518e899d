/*
 * Tracks which animation plays and for how long. Initialize must succeed before SetAnimation or
 * Advance has an effect, and an empty name means nothing is playing.
 */
#include "engine/anim/SkeletonState.h"

#include "engine/assets/SkeletonData.h"
#include "engine/core/Debug.h"

namespace engine {

void SkeletonState::Initialize(bool overwrite, bool quiet, const std::string& owner) {
    if (m_valid && !overwrite) return;
    // Cleared before the data check, so rebuilding without data leaves an invalid state and not
    // the old one.
    m_valid = false;
    m_current.clear();
    m_time = 0;
    m_builtFrom.reset();
    if (!m_data) {
        if (!quiet) Debug::LogWarning(owner + ": no skeleton data to initialise from");
        return;
    }
    // Kept apart from m_data: data set later does not change which names SetAnimation accepts
    // until the next Initialize.
    m_builtFrom = m_data;
    m_valid = true;
    ++m_initializeCount;
    if (!m_startingAnimation.empty()) {
        // An unknown starting animation still leaves a valid state, with nothing playing.
        if (m_data->HasAnimation(m_startingAnimation)) {
            m_current = m_startingAnimation;
            m_currentLoop = m_startingLoop;
        } else if (!quiet) {
            Debug::LogWarning(owner + ": skeleton data \"" + m_data->name() + "\" has no animation \"" +
                              m_startingAnimation + "\"");
        }
    }
}

bool SkeletonState::SetAnimation(const std::string& name, bool loop, const std::string& owner) {
    if (!m_valid || !m_builtFrom || !m_builtFrom->HasAnimation(name)) {
        Debug::LogWarning(owner + ": no animation \"" + name + "\" to play");
        return false;
    }
    m_current = name;
    m_currentLoop = loop;
    m_time = 0;
    return true;
}

void SkeletonState::ClearAnimation() {
    m_current.clear();
    m_time = 0;
}

void SkeletonState::Advance(float deltaTime) {
    if (m_valid && !m_current.empty()) m_time += deltaTime * m_timeScale;
}

} // namespace engine
