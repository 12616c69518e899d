/*
 * Starts the engine's background threads, shuts them down and compares thread names and reported
 * steps with exact lists. ShutdownThreads returns the steps it really took, so a facility that is
 * not running is absent from the result. The threads start on first use, which is why the test
 * touches the facilities before it counts.
 */
#include "engine/core/ThreadShutdown.h"

#include "engine/core/Engine.h"
#include "engine/core/FileWorkers.h"
#include "engine/net/CurlTransport.h"
#include "engine/net/IoService.h"
#include "engine/net/Network.h"
#include "engine/platform/AnalyticsSdk.h"
#include "tests/support/ThreadNames.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using engine::ShutdownStep;
using Names = std::vector<std::string>;
using Steps = std::vector<ShutdownStep>;

TEST(ThreadShutdown, StopsTheEngineThreadsInTheirOrderAndLeavesNoneRunning) {
    engine::Engine::Instance().UseManualClock();
    // Called for its side effect, as is the next line: the access starts the thread.
    engine::Network::curlTransport();
    engine::IoService::Context();
    // The analytics check runs on a file worker, which starts them.
    auto checked = engine::AnalyticsSdk::CheckAndFixDependenciesAsync(nullptr);
    // A single finished check is enough for all eight file workers to be listed.
    checked.wait();
    Names running = vela::test::ThreadsNamed("vela-");
    Names expected = {"vela-files-1", "vela-files-2", "vela-files-3", "vela-files-4", "vela-files-5",
                      "vela-files-6", "vela-files-7", "vela-files-8", "vela-io", "vela-net"};
    EXPECT_EQ(running, expected);

    EXPECT_EQ(engine::ShutdownThreads(), (Steps{ShutdownStep::NetworkThread, ShutdownStep::IoThread, ShutdownStep::FileWorkers}));
    EXPECT_EQ(vela::test::ThreadsStillNamed("vela-"), Names{}) << "every engine thread joined";

    // Used again, a facility starts its thread again; the next shutdown (at
    // exit, say) stops only that.
    engine::IoService::Context();
    EXPECT_EQ(vela::test::ThreadsNamed("vela-"), Names{"vela-io"});
    // The network thread and file workers were not used again, so their steps are missing.
    EXPECT_EQ(engine::ShutdownThreads(), Steps{ShutdownStep::IoThread});
    EXPECT_EQ(engine::ShutdownThreads(), Steps{}) << "nothing left to stop";
    EXPECT_EQ(vela::test::ThreadsStillNamed("vela-"), Names{});
}

} // namespace
