#include "engine/core/FileWorkers.h"

#include "engine/core/Debug.h"
#include "engine/core/MainThreadQueue.h"
#include "engine/core/Thread.h"
#include "engine/core/ThreadShutdown.h"
#include "engine/core/detail/SafeCall.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <string>
#include <vector>

namespace engine {

namespace {

using JobBody = std::function<std::function<void()>()>;

struct Job {
    FileWorkers::JobId id;
    // The jobs that share the id: a group's, queued together.
    size_t parts;
    JobBody body;
};

struct Pool {
    std::mutex mutex;
    std::condition_variable wake;
    std::condition_variable idle;
    std::deque<Job> jobs;
    size_t running = 0;
    FileWorkers::JobId nextId = FileWorkers::kNoJob + 1;
    bool stopping = false; // while Shutdown runs
    // Counts the shutdowns: a worker of an earlier set (one that shut the
    // workers down from its own job) leaves instead of taking more work.
    uint64_t generation = 0;
    std::vector<Thread> threads; // started on first use, joined by Shutdown
    std::mutex shutdown; // one Shutdown at a time

    void Work(uint64_t set) {
        std::unique_lock lock(mutex);
        for (;;) {
            wake.wait(lock, [&] { return !jobs.empty() || stopping || set != generation; });
            if (stopping || set != generation) return;
            JobBody job = std::move(jobs.front().body);
            jobs.pop_front();
            ++running;
            lock.unlock();
            std::function<void()> then;
            try {
                then = job();
            } catch (const std::exception& e) {
                Debug::LogException(std::string("file worker: ") + e.what());
            } catch (...) {
                Debug::LogException("file worker: unknown exception");
            }
            job = nullptr; // its captures go here, on the worker
            if (then) MainThreadQueue::Post(std::move(then));
            lock.lock();
            --running;
            if (jobs.empty() && running == 0) idle.notify_all();
        }
    }

    // The caller holds the lock.
    void StartWorkersLocked() {
        if (!threads.empty()) return;
        detail::SetShutdownStep(ShutdownStep::FileWorkers, &FileWorkers::Shutdown);
        for (int i = 0; i < FileWorkers::kWorkerCount; ++i)
            threads.emplace_back("vela-files-" + std::to_string(i + 1), [this, set = generation] { Work(set); });
    }

    // Queues `bodies` under one new id; kNoJob once shut down.
    FileWorkers::JobId Queue(std::vector<JobBody> bodies) {
        FileWorkers::JobId id = FileWorkers::kNoJob;
        {
            std::lock_guard lock(mutex);
            if (!stopping) {
                StartWorkersLocked();
                id = nextId++;
                for (auto& body : bodies) jobs.push_back({id, bodies.size(), std::move(body)});
            }
        }
        if (id == FileWorkers::kNoJob) {
            Debug::LogError("file workers: a job was refused: the workers are shutting down");
            return id;
        }
        // Woken after the unlock: a worker woken under the lock would only wait
        // for it, and the submitting (main) thread would pay a second system
        // call to hand it over. (The pool is never destroyed, so this is safe.)
        if (bodies.size() == 1) wake.notify_one();
        else wake.notify_all();
        return id;
    }
};

Pool& P() {
    static Pool* pool = new Pool(); // jobs may still end during static destruction
    return *pool;
}

} // namespace

FileWorkers::JobId FileWorkers::Submit(std::function<std::function<void()>()> job) {
    std::vector<JobBody> bodies;
    bodies.push_back(std::move(job));
    return P().Queue(std::move(bodies));
}

FileWorkers::JobId FileWorkers::Run(std::function<void()> work) {
    return Submit([work = std::move(work)]() -> std::function<void()> {
        work();
        return nullptr;
    });
}

FileWorkers::JobId FileWorkers::RunGroup(size_t count, std::function<void(size_t)> work, std::function<void()> allDone,
                                         size_t jobs) {
    struct Group {
        std::function<void(size_t)> work;
        std::function<void()> allDone;
        std::atomic<size_t> jobsLeft{0};
    };
    if (count == 0) return P().Queue({[allDone = std::move(allDone)]() mutable { return std::move(allDone); }});
    const size_t slices = std::clamp<size_t>(jobs, 1, count);
    auto group = std::make_shared<Group>();
    group->work = std::move(work);
    group->allDone = std::move(allDone);
    group->jobsLeft.store(slices, std::memory_order_relaxed);
    std::vector<JobBody> bodies;
    for (size_t slice = 0; slice < slices; ++slice) {
        bodies.push_back([group, slice, slices, count]() -> std::function<void()> {
            for (size_t i = slice; i < count; i += slices)
                detail::SafeCall([&] { group->work(i); }, "file worker group item");
            // The last job to end hands `allDone` to the main thread.
            if (group->jobsLeft.fetch_sub(1, std::memory_order_acq_rel) != 1) return nullptr;
            return std::move(group->allDone);
        });
    }
    return P().Queue(std::move(bodies));
}

bool FileWorkers::Cancel(JobId id) {
    if (id == kNoJob) return false;
    auto& p = P();
    std::vector<Job> cancelled; // destroyed after the unlock: their captures may post again
    {
        std::lock_guard lock(p.mutex);
        size_t queued = 0;
        size_t parts = 0;
        for (const Job& job : p.jobs) {
            if (job.id != id) continue;
            ++queued;
            parts = job.parts;
        }
        if (queued == 0 || queued < parts) return false; // a worker has taken it, or part of the group
        for (auto it = p.jobs.begin(); it != p.jobs.end();) {
            if (it->id == id) {
                cancelled.push_back(std::move(*it));
                it = p.jobs.erase(it);
            } else {
                ++it;
            }
        }
        if (p.jobs.empty() && p.running == 0) p.idle.notify_all();
    }
    return true;
}

void FileWorkers::WaitIdle() {
    auto& p = P();
    std::unique_lock lock(p.mutex);
    p.idle.wait(lock, [&p] { return p.jobs.empty() && p.running == 0; });
}

size_t FileWorkers::busyCount() {
    auto& p = P();
    std::lock_guard lock(p.mutex);
    return p.jobs.size() + p.running;
}

bool FileWorkers::Shutdown() {
    auto& p = P();
    std::lock_guard one(p.shutdown);
    std::deque<Job> dropped;
    std::vector<Thread> threads;
    {
        std::lock_guard lock(p.mutex);
        p.stopping = true;
        ++p.generation;
        dropped.swap(p.jobs);
        threads.swap(p.threads);
        if (p.running == 0) p.idle.notify_all();
    }
    p.wake.notify_all();
    dropped.clear(); // their captures go here, outside the lock
    // A job that shuts the workers down cannot wait for its own worker: that
    // one retires when `threads` goes, and the engine's shutdown joins it.
    for (Thread& t : threads)
        if (!t.IsCurrent()) t.Join();
    {
        std::lock_guard lock(p.mutex);
        p.stopping = false;
    }
    return !threads.empty();
}

} // namespace engine
