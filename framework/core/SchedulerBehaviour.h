#pragma once
// SchedulerBehaviour: the scheduler's frame hook on the scene object
// "Scheduler". It keeps its object across scene changes and runs the
// scheduler's passes once per frame in the Update phase.
#include "engine/core/Component.h"
#include "framework/core/Scheduler.h"

namespace vela {

class SchedulerBehaviour : public engine::Component {
protected:
    void Awake() override;
    void Update() override;

private:
    friend class Scheduler;
    // The task the current pass is processing (after an error: the one that raised it).
    Scheduler::Task* tTask = nullptr;
};

} // namespace vela
