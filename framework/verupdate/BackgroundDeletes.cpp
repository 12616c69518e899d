#include "framework/verupdate/BackgroundDeletes.h"

#include "engine/core/FileWorkers.h"

#include <condition_variable>
#include <memory>
#include <mutex>

namespace vela {

namespace {

struct Count {
    std::mutex mutex;
    std::condition_variable idle;
    int running = 0;
};

Count& Deletes() {
    static Count* count = new Count(); // workers may still end a job during static destruction
    return *count;
}

} // namespace

void BackgroundDeletes::Run(std::function<std::string()> work, std::function<void(const std::string&)> done) {
    {
        std::lock_guard lock(Deletes().mutex);
        ++Deletes().running;
    }
    engine::FileWorkers::Run(
        [work = std::move(work)] {
            std::string error;
            try {
                error = work();
            } catch (const std::exception& e) {
                error = e.what();
            }
            // Given back here, on the worker: an exit that waits for it does
            // not run frames any more.
            std::lock_guard lock(Deletes().mutex);
            if (--Deletes().running == 0) Deletes().idle.notify_all();
            return error;
        },
        [done = std::move(done)](const std::string& error) {
            if (done) done(error);
        });
}

bool BackgroundDeletes::WaitUntilIdle(std::chrono::milliseconds timeout) {
    std::unique_lock lock(Deletes().mutex);
    return Deletes().idle.wait_for(lock, timeout, [] { return Deletes().running == 0; });
}

int BackgroundDeletes::inProgress() {
    std::lock_guard lock(Deletes().mutex);
    return Deletes().running;
}

} // namespace vela
