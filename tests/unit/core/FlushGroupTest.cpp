// One batch of flushes: on the workers, its result in the frame after, the
// first failure in the order added.
#include "engine/core/FlushGroup.h"

#include "engine/core/Engine.h"
#include "engine/core/File.h"
#include "engine/core/FileWorkers.h"
#include "tests/support/TempDir.h"

#include <cerrno>
#include <fcntl.h>
#include <gtest/gtest.h>

namespace {

using engine::FlushGroup;

// Gives each test a directory with three small files and `plain`, a regular file that the cases
// misuse as a directory to provoke ENOTDIR.
class FlushGroupTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::Engine::Instance().Reset();
        engine::Engine::Instance().UseManualClock();
        for (const char* name : {"a", "b", "c"}) engine::File::WriteAllText(dir.Sub(name), name);
        engine::File::WriteAllText(dir.Sub("plain"), "p");
    }
    void TearDown() override { engine::Engine::Instance().Reset(); }

    vela::test::TempDir dir;
};

// In the third case two paths fail, `absent` with ENOENT and `plain/x` with ENOTDIR. `absent` was
// added first, so its code is the answer, whichever flush ends first on four workers.
TEST_F(FlushGroupTest, FirstFailureInTheOrderAdded) {
    struct Case {
        const char* name;
        std::vector<std::string> paths; // relative; "." is the directory itself
        int code;
    };
    const std::vector<Case> cases = {
        {"files and their directory", {"a", "b", "c", "."}, 0},
        {"nothing", {}, 0},
        {"a missing file among them", {"a", "absent", "b", "plain/x", "."}, ENOENT},
        {"under a file that is no directory first", {"plain/x", "absent"}, ENOTDIR},
    };
    for (size_t workers : {size_t(1), size_t(4)}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + ", workers " + std::to_string(workers));
            FlushGroup group;
            for (const auto& p : c.paths) group.Add(p == "." ? dir.path() : dir.Sub(p));
            // Run consumes the group, so a copy goes through RunHere first. Both ways must report
            // the same code.
            FlushGroup here = group;
            EXPECT_EQ(here.RunHere(), c.code);
            // No case expects -1, so it stands for "no result yet".
            int result = -1;
            std::move(group).Run([&result](int code) { result = code; }, workers);
            engine::FileWorkers::WaitIdle();
            // An empty batch is left out: the test does not fix when its result arrives, only that
            // it is there after the frame.
            if (!c.paths.empty()) {
                EXPECT_EQ(result, -1) << "never inside Run or on a worker";
            }
            engine::Engine::Instance().RunFrames(1);
            EXPECT_EQ(result, c.code);
        }
    }
}

TEST_F(FlushGroupTest, AnOpenFileIsFlushedWhateverItsNameIsByThen) {
    FlushGroup group;
    group.Add(dir.path());
    // The group holds the open descriptor, not the name. A flush by path would fail with ENOENT
    // after the move.
    group.Add(engine::FileDescriptor::Open(dir.Sub("a"), O_WRONLY | O_APPEND));
    engine::File::Move(dir.Sub("a"), dir.Sub("renamed"));
    EXPECT_EQ(group.RunHere(), 0);
    FlushGroup closed;
    // A default descriptor refers to no open file, and that is reported as a failure instead of
    // being skipped.
    closed.Add(engine::FileDescriptor());
    EXPECT_EQ(closed.RunHere(), EBADF);
}

} // namespace
