#pragma once
// FileMover is the common base of file transfers (fetchers, downloaders,
// copiers): they all run their frame tasks on one process-wide host,
// "FileMoverBehaviour", so that transfers survive scene changes.
#include "framework/verupdate/FileMoverBehaviour.h"

#include <memory>

namespace vela {

class FileMover {
public:
    virtual ~FileMover() = default;

    // The host, made on first use (and made again if the engine destroyed it).
    static FileMoverBehaviour& behaviour();
    // Stops a task started on the host; nothing when it has ended or the host is gone.
    static void StopFrameTask(const engine::FrameTaskHandle& handle);

protected:
    FileMover() = default;
    FileMover(const FileMover&) = delete;
    FileMover& operator=(const FileMover&) = delete;

private:
    // The scene owns the host; this only finds it again.
    static std::weak_ptr<FileMoverBehaviour> sm_Behaviour;
};

} // namespace vela
