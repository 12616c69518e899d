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
//   FileWorkers::RunGroup(files.size(), [&files](size_t i) { Flush(files[i]); },
//                         [self] { self->OnAllFlushed(); });
//
// A job must not touch main-thread state; an exception that leaves it is
// logged and its `done` is not called.
//
// Cancel takes back a job (or a group) that no worker has started: neither
// its work nor its `done` runs. Once a worker has taken it, it is too late:
// Cancel says so, and the job ends as if no cancel came.
//
// Shutdown (a step of ShutdownThreads) drops the jobs that have not started
// (their `done` never runs), waits for the running ones (their `done` waits in
// MainThreadQueue) and joins the workers. While it runs, Run and RunGroup
// refuse work: they return kNoJob and log an error. Work submitted after it
// starts the workers again.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>

namespace engine {

class FileWorkers {
public:
    static constexpr int kWorkerCount = 8;
    // Names a job or a group for Cancel.
    using JobId = uint64_t;
    // What Run and RunGroup return when they refused the work.
    static constexpr JobId kNoJob = 0;

    // Any thread.
    template <class Work, class Done>
    static JobId Run(Work work, Done done) {
        return Submit([work = std::move(work), done = std::move(done)]() mutable -> std::function<void()> {
            auto result = std::make_shared<decltype(work())>(work());
            return [done = std::move(done), result]() mutable { done(std::move(*result)); };
        });
    }
    // A job whose end needs nothing on the main thread. Any thread.
    static JobId Run(std::function<void()> work);

    // Runs work(i) for every i below `count`, spread over at most `jobs` jobs
    // (a disk serves concurrent requests far better than one after another;
    // job k takes k, k + jobs, ...). `allDone` then runs once, on the main
    // thread, through MainThreadQueue (also with no items). An exception that
    // leaves work(i) is logged; the other items and `allDone` still run.
    // `work` may touch only what it owns, and each i only its own slot of a
    // result. Any thread.
    static JobId RunGroup(size_t count, std::function<void(size_t)> work, std::function<void()> allDone,
                          size_t jobs = kWorkerCount);

    // True when the job or group had not started and now never will (nor its
    // `done` or `allDone`); false when it is too late (a worker has taken the
    // job, or any job of the group, or it has ended) or `id` names nothing.
    // Any thread.
    static bool Cancel(JobId id);

    // Blocks until no job is queued or running (their `done` may still wait in
    // MainThreadQueue). For shutdown and tests; not on a file worker.
    static void WaitIdle();
    // Jobs queued or running.
    static size_t busyCount();

    // The orderly end described above; returns whether workers were running.
    // Any thread; from a job, the job's own worker is joined by the engine's
    // shutdown instead.
    static bool Shutdown();

private:
    // Runs `job` on a worker and posts the continuation it returns.
    static JobId Submit(std::function<std::function<void()>()> job);
};

} // namespace engine
