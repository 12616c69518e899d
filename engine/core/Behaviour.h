#pragma once
// A component with an enabled switch that hosts frame tasks. Its tasks stop
// when it is destroyed.
#include "engine/core/Component.h"
#include "engine/core/FrameTask.h"

#include <vector>

namespace engine {

class Behaviour : public Component {
public:
    ~Behaviour() override;

    bool enabled() const { return m_enabled; }
    void SetEnabled(bool enabled);
    bool enabledForHooks() const override { return m_enabled; }

    // Runs `task` at once until its first wait; it is then resumed by the frame
    // loop. Starting on a destroyed behaviour runs nothing and returns an
    // empty handle.
    FrameTaskHandle StartFrameTask(FrameTask task);
    void StopFrameTask(const FrameTaskHandle& handle);
    void StopAllFrameTasks();
    // Tasks started here that have not ended.
    int runningFrameTaskCount() const;

protected:
    void FinishDestroy() override;

private:
    bool m_enabled = true;
    std::vector<std::shared_ptr<detail::FrameTaskState>> m_tasks;
};

} // namespace engine
