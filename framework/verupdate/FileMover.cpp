/*
 * Keeps the shared host behind a weak pointer: asking for it replaces a host that is gone or no
 * longer alive, while stopping a task never creates one.
 */
#include "framework/verupdate/FileMover.h"

namespace vela {

std::weak_ptr<FileMoverBehaviour> FileMover::sm_Behaviour;

FileMoverBehaviour& FileMover::behaviour() {
    auto host = sm_Behaviour.lock();
    if (!host || !host->IsAlive()) {
        host = EmptyBehaviour::Create<FileMoverBehaviour>("FileMoverBehaviour", true);
        sm_Behaviour = host;
    }
    return *host;
}

void FileMover::StopFrameTask(const engine::FrameTaskHandle& handle) {
    auto host = sm_Behaviour.lock();
    if (host && handle.IsRunning()) host->StopFrameTask(handle);
}

} // namespace vela
