#include "engine/core/FileWorkers.h"

#include "engine/core/Debug.h"
#include "engine/core/MainThreadQueue.h"

#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace engine {

namespace {

struct Pool {
    std::mutex mutex;
    std::condition_variable wake;
    std::condition_variable idle;
    std::deque<std::function<std::function<void()>()>> jobs;
    size_t running = 0;
    std::vector<std::thread> threads; // started on first use, never joined: they wait for work until exit

    void Work() {
        std::unique_lock lock(mutex);
        for (;;) {
            wake.wait(lock, [this] { return !jobs.empty(); });
            auto job = std::move(jobs.front());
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
};

Pool& P() {
    static Pool* pool = new Pool(); // workers outlive static destruction
    return *pool;
}

} // namespace

void FileWorkers::Submit(std::function<std::function<void()>()> job) {
    auto& p = P();
    {
        std::lock_guard lock(p.mutex);
        if (p.threads.empty()) {
            for (int i = 0; i < kWorkerCount; ++i) {
                p.threads.emplace_back([&p] { p.Work(); });
                p.threads.back().detach();
            }
        }
        p.jobs.push_back(std::move(job));
    }
    // Woken after the unlock: a worker woken under the lock would only wait
    // for it, and the submitting (main) thread would pay a second system
    // call to hand it over. (The pool is never destroyed, so this is safe.)
    p.wake.notify_one();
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

} // namespace engine
