#pragma once
// Deletions that run on the file workers (an emptied cache, the obsolete files
// of the hot-update directory), counted so that the process can wait for them,
// for a bounded time, before it exits: a delete cut short by the exit leaves
// its files for ever, or until some later start looks for them.
//
//   vela::BackgroundDeletes::Run([dir] { return DeleteAll(dir); }, [](const std::string& error) { ... });
//   ...
//   if (!vela::BackgroundDeletes::WaitUntilIdle(std::chrono::seconds(10))) { ... still running ... }
//
// Run and `done` are for the main thread; WaitUntilIdle may be called from any
// thread but a file worker. The count is taken before the job is queued and
// given back when the job has ended, on its worker.
#include <chrono>
#include <functional>
#include <string>

namespace vela {

class BackgroundDeletes {
public:
    // Runs `work` on a file worker; `done` (may be empty) gets the text it
    // returned (what to log, say) on the main thread, or the text of an
    // exception that left it.
    static void Run(std::function<std::string()> work, std::function<void(const std::string&)> done);
    // Waits until no deletion runs or `timeout` has passed; true when none runs.
    static bool WaitUntilIdle(std::chrono::milliseconds timeout);
    // Deletions queued or running.
    static int inProgress();
};

} // namespace vela
