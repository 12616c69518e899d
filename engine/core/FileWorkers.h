#pragma once
// The worker threads for file work that blocks: copies, flushes to the disk,
// whole-file writes of work lists. A job runs on one of a few workers; what it
// returns is handed to `done` on the main thread through MainThreadQueue, at
// the start of the first frame after the job ended. Jobs start in submission
// order but may end in any order.
//
//   FileWorkers::Run([src, dest] { return CopyOrErrno(src, dest); },
//                    [self](int code) { self->OnCopied(code); });
//
// A job must not touch main-thread state; an exception that leaves it is
// logged and its `done` is not called.
#include <cstddef>
#include <functional>
#include <memory>
#include <utility>

namespace engine {

class FileWorkers {
public:
    static constexpr int kWorkerCount = 8;

    // Any thread.
    template <class Work, class Done>
    static void Run(Work work, Done done) {
        Submit([work = std::move(work), done = std::move(done)]() mutable -> std::function<void()> {
            auto result = std::make_shared<decltype(work())>(work());
            return [done = std::move(done), result]() mutable { done(std::move(*result)); };
        });
    }

    // Blocks until no job is queued or running (their `done` may still wait in
    // MainThreadQueue). For shutdown and tests.
    static void WaitIdle();
    // Jobs queued or running.
    static size_t busyCount();

private:
    // Runs `job` on a worker and posts the continuation it returns.
    static void Submit(std::function<std::function<void()>()> job);
};

} // namespace engine
