// The copier's one-frame rhythm, its file-system outcomes and cancellation.
#include "engine/core/Engine.h"
#include "engine/core/File.h"
#include "engine/core/FileWorkers.h"
#include "framework/verupdate/FileCopier.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using vela::CopyFileErrorType;
using vela::FileCopier;

// Tally filled by the two callbacks. The code starts at -1 and the type at None, so a report that
// carries code 0, as Cancel does, can be told apart from no report.
struct Outcome {
    int successes = 0;
    int failures = 0;
    CopyFileErrorType type = CopyFileErrorType::None;
    int64_t code = -1;
    // The sum catches a second report of either kind: after a success followed by a Cancel it is
    // 2, while one clean end gives 1.
    int calls() const { return successes + failures; }
};

class FileCopierTest : public ::testing::Test {
protected:
    // The engine is one instance shared by the whole process, so it is reset before and after each
    // test; frames then pass when a test calls Frames.
    void SetUp() override {
        engine::Engine::Instance().Reset();
        engine::Engine::Instance().UseManualClock();
    }
    void TearDown() override { engine::Engine::Instance().Reset(); }

    // Starts a copy and returns its copier so a test can cancel or watch it. Both callbacks hold a
    // reference to `out`, which therefore has to outlive the last report.
    std::shared_ptr<FileCopier> Copy(const std::string& src, const std::string& dest, Outcome& out, bool decompress = false) {
        auto copier = std::make_shared<FileCopier>(src, dest, decompress);
        copier->Copy(FileCopier::OnCopied([&out] { ++out.successes; }),
                     FileCopier::OnCopyFailure([&out](CopyFileErrorType type, int64_t code) {
                         ++out.failures;
                         out.type = type;
                         out.code = code;
                     }));
        return copier;
    }
    static void Frames(int n) { engine::Engine::Instance().RunFrames(n); }

    vela::test::TempDir dir;
};

TEST_F(FileCopierTest, CopiesOnAWorkerAndSucceedsInTheFrameAfterTheCopy) {
    engine::File::WriteAllText(dir.Sub("src"), "new content");
    // The old text has 26 characters and the new one 11, so a copy that wrote over the start
    // without cutting the rest would leave a tail and fail the comparison.
    engine::File::WriteAllText(dir.Sub("dest"), "old content that is longer");
    Outcome out;
    auto copier = Copy(dir.Sub("src"), dir.Sub("dest"), out);
    // Waits for the worker without running a frame, which separates the two halves of the rhythm:
    // the file is already in place while no callback has been called.
    engine::FileWorkers::WaitIdle();
    EXPECT_EQ(engine::File::ReadAllText(dir.Sub("dest")), "new content") << "an existing destination is replaced";
    EXPECT_EQ(out.calls(), 0) << "never inside Copy or on the worker";
    Frames(1);
    EXPECT_EQ(out.successes, 1) << "one frame after the copy, in the frame that takes its end";
    Frames(3);
    EXPECT_EQ(out.calls(), 1);
    EXPECT_EQ(engine::File::ReadAllText(dir.Sub("src")), "new content");
}

TEST_F(FileCopierTest, ALinkingCopierLinksWhereItCanAndCopiesElsewhere) {
    // A hard link cannot cross file systems, so the second row needs /dev/shm to be on another
    // device than the temporary directory. If either stat fails or the devices match, that row is
    // skipped.
    struct stat here {}, shm {};
    const bool otherFileSystem = ::stat(dir.path().c_str(), &here) == 0 && ::stat("/dev/shm", &shm) == 0 &&
                                 here.st_dev != shm.st_dev;
    // The process id keeps test processes that run at the same time from sharing this path.
    const std::string elsewhere = "/dev/shm/vela-copier-test-" + std::to_string(::getpid());
    struct Row {
        const char* what;
        std::string src;
        bool linked;
    } rows[] = {{"same file system", dir.Sub("src"), true}, {"another file system", elsewhere, false}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        if (!row.linked && !otherFileSystem) continue;
        engine::File::WriteAllText(row.src, "new content");
        // The destination gets a directory of its own, apart from the source, so that the file
        // count at the end of the row sees the destination and any leftover beside it.
        engine::Directory::CreateDirectory(dir.Sub("hot"));
        engine::File::WriteAllText(dir.Sub("hot/dest"), "old content");
        Outcome out;
        auto copier = std::make_shared<FileCopier>(row.src, dir.Sub("hot/dest"), false);
        copier->LinkWhenPossible();
        copier->Copy(FileCopier::OnCopied([&out] { ++out.successes; }),
                     FileCopier::OnCopyFailure([&out](CopyFileErrorType, int64_t) { ++out.failures; }));
        engine::FileWorkers::WaitIdle();
        EXPECT_EQ(out.calls(), 0);
        Frames(1);
        EXPECT_EQ(out.successes, 1) << "the same rhythm as a copy";
        EXPECT_EQ(copier->linked(), row.linked);
        EXPECT_EQ(engine::File::ReadAllText(dir.Sub("hot/dest")), "new content");
        struct stat src {}, dest {};
        ASSERT_EQ(::stat(row.src.c_str(), &src), 0);
        ASSERT_EQ(::stat(dir.Sub("hot/dest").c_str(), &dest), 0);
        // Inode numbers are unique only within one file system, so the device is compared as well;
        // both equal means the two names are one file.
        EXPECT_EQ(src.st_ino == dest.st_ino && src.st_dev == dest.st_dev, row.linked);
        EXPECT_EQ(engine::Directory::GetFiles(dir.Sub("hot")).size(), 1u) << "no temporary name is left";
        // The source in /dev/shm lies outside the temporary directory, so the row removes it
        // itself. For the linked row this drops one of the file's two names.
        engine::File::Delete(row.src);
    }
}

TEST_F(FileCopierTest, CreatesTheDestinationDirectoryChain) {
    engine::File::WriteAllText(dir.Sub("src"), "x");
    Outcome out;
    // No part of hot/MyRes/a/b exists beforehand, so the copier has to make four levels before it
    // can write.
    auto copier = Copy(dir.Sub("src"), dir.Sub("hot/MyRes/a/b/dest"), out);
    Frames(2);
    EXPECT_EQ(out.successes, 1);
    EXPECT_EQ(engine::File::ReadAllText(dir.Sub("hot/MyRes/a/b/dest")), "x");
}

TEST_F(FileCopierTest, FileSystemRefusalsReportIOErrorWithTheOsCode) {
    engine::File::WriteAllText(dir.Sub("src"), "x");
    engine::File::WriteAllText(dir.Sub("plain-file"), "y");
    struct Case {
        const char* name;
        std::string src;
        std::string dest;
        // The expected errno, or 0 where the test accepts whichever nonzero code the system gives.
        int code;
    } cases[] = {
        {"missing source", dir.Sub("absent"), dir.Sub("dest"), ENOENT},
        {"a parent of the destination is a file", dir.Sub("src"), dir.Sub("plain-file/dest"), 0},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        Outcome out;
        auto copier = Copy(c.src, c.dest, out);
        EXPECT_EQ(out.calls(), 0);
        Frames(1);
        EXPECT_EQ(out.failures, 1) << "reported in the frame that takes the copy's end";
        EXPECT_EQ(out.type, CopyFileErrorType::IOError);
        EXPECT_NE(out.code, 0);
        if (c.code) {
            EXPECT_EQ(out.code, c.code);
        }
        Frames(3);
        EXPECT_EQ(out.successes, 0);
        EXPECT_EQ(out.calls(), 1);
    }
    // A missing source must not leave an empty destination behind.
    EXPECT_FALSE(engine::File::Exists(dir.Sub("dest")));
}

// The one frame between the copy and its report is the worker's copy: a
// Cancel then reports Cancel only; a Cancel after the report still reports it.
TEST_F(FileCopierTest, CancelWhileTheWorkerCopiesReportsCancelOnly) {
    engine::File::WriteAllText(dir.Sub("src"), "x");
    struct Case {
        const char* name;
        int framesBeforeCancel;
        // Successes expected by the end. The Cancel adds one failure in both rows, so the total is
        // 1 + 0 or 1 + 1.
        int successes;
    } cases[] = {
        {"while the worker copies", 0, 0},
        {"after the success", 1, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Outcome out;
        auto copier = Copy(dir.Sub("src"), dir.Sub("dest"), out);
        // With 0 frames the copy's end has not been taken yet, even if the worker has already
        // finished writing, so the outcome does not depend on the worker's speed.
        Frames(c.framesBeforeCancel);
        copier->Cancel();
        // No frame runs between Cancel and this check: the failure is reported from within the
        // call.
        EXPECT_EQ(out.failures, 1);
        EXPECT_EQ(out.type, CopyFileErrorType::Cancel);
        EXPECT_EQ(out.code, 0);
        // Gives a success that was still on its way the frames it would need to arrive; in the
        // first row it must stay away.
        Frames(3);
        EXPECT_EQ(out.successes, c.successes);
        EXPECT_EQ(out.calls(), 1 + c.successes);
    }
}

TEST_F(FileCopierTest, TheDecompressingCopyIsNotProvided) {
    engine::File::WriteAllText(dir.Sub("src"), "x");
    Outcome out;
    auto copier = Copy(dir.Sub("src"), dir.Sub("dest"), out, true);
    Frames(2);
    EXPECT_EQ(out.calls(), 1);
    EXPECT_EQ(out.type, CopyFileErrorType::DecompressError);
    EXPECT_FALSE(engine::File::Exists(dir.Sub("dest")));
}

TEST_F(FileCopierTest, AnOwnedCopierLivesUntilItsCopyEnds) {
    engine::File::WriteAllText(dir.Sub("src"), "x");
    Outcome out;
    // The returned shared pointer is a temporary that ends with this statement, leaving the test
    // with a weak one. That it has not expired on the next line shows that the running copy holds
    // its copier.
    std::weak_ptr<FileCopier> weak = Copy(dir.Sub("src"), dir.Sub("dest"), out);
    EXPECT_FALSE(weak.expired());
    Frames(2);
    EXPECT_EQ(out.successes, 1);
    // The release is checked one frame after the report was seen, so the test does not demand that
    // both fall in the same frame.
    Frames(1);
    EXPECT_TRUE(weak.expired());
}

} // namespace
