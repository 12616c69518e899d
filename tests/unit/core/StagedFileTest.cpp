// Whole-file writes published by rename: what the path names after a success
// and after each way of failing, and that nothing is left beside it.
#include "engine/core/StagedFile.h"

#include "engine/core/Errors.h"
#include "engine/core/File.h"
#include "tests/support/TempDir.h"

#include <cerrno>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using engine::Durability;
using engine::File;
using engine::StagedFile;

// The pointer is valid as long as the string is. For a literal argument the temporary string lives
// until the end of the full expression, which covers the call it is passed to, but the result must
// not be stored.
const uint8_t* Bytes(const std::string& text) { return reinterpret_cast<const uint8_t*>(text.data()); }

// Turns a thrown IOError into its code, and a normal return into 0, which no failure case expects.
// Other exception types pass through and fail the test.
int ErrorOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const engine::IOError& e) {
        return e.code();
    }
    return 0;
}

TEST(StagedFile, PublishesTheWholeFileAtEveryDurabilityAndLeavesNothingBeside) {
    for (Durability durability :
         {Durability::Cached, Durability::WritebackStarted, Durability::DataFlushed, Durability::Flushed}) {
        SCOPED_TRACE(static_cast<int>(durability));
        vela::test::TempDir dir;
        const std::string path = dir.Sub("list.txt");
        // An old file must exist first, so that the read before Publish can tell the old content
        // from a partial or early write.
        File::WriteAllText(path, "old");
        auto staged = StagedFile::Create(path);
        EXPECT_TRUE(File::IsTempSiblingName(engine::Path::GetFileName(staged.tempPath())));
        staged.Write(Bytes("new content"), 11);
        EXPECT_EQ(File::ReadAllText(path), "old") << "the path names the old file until the rename";
        staged.Publish(durability);
        EXPECT_EQ(File::ReadAllText(path), "new content");
        // After the rename no temporary name is left to remove, and the listing below holds the
        // published path alone.
        EXPECT_TRUE(staged.tempPath().empty());
        EXPECT_EQ(engine::Directory::GetFiles(dir.path()), std::vector<std::string>{path});
    }
}

TEST(StagedFile, AFileNeverPublishedGoesWithIt) {
    vela::test::TempDir dir;
    std::string temp;
    {
        auto staged = StagedFile::Create(dir.Sub("a"));
        staged.Write(Bytes("x"), 1);
        staged.Seal(Durability::DataFlushed); // sealed, checked by nobody, never published
        // Copied out while the object still exists, since the checks after the scope need the name
        // once the destructor has run.
        temp = staged.tempPath();
        EXPECT_TRUE(File::Exists(temp));
    }
    EXPECT_FALSE(File::Exists(temp));
    EXPECT_TRUE(engine::Directory::GetFiles(dir.path()).empty());
}

TEST(StagedFile, ASealedFileIsPublishedLaterWithoutAnotherFlush) {
    vela::test::TempDir dir;
    auto staged = StagedFile::Create(dir.Sub("a"), ".download-");
    staged.Write(Bytes("body"), 4);
    staged.Seal(Durability::Flushed);
    // Sealing finishes the content but does not make it visible; the target name appears with
    // Publish, which needs no durability here because Seal was given one.
    EXPECT_FALSE(File::Exists(dir.Sub("a")));
    staged.Publish();
    EXPECT_EQ(File::ReadAllText(dir.Sub("a")), "body");
}

// Each way a whole-file write fails: the error code, the path as it was, no temporary file left.
TEST(StagedFile, FailuresLeaveThePathAsItWasAndNoTemporaryFile) {
    struct Case {
        const char* name;
        // Prepares the fresh directory so that the write has to fail; the first case needs
        // nothing, as its parent directories do not exist.
        std::function<void(vela::test::TempDir&)> plant;
        std::string path; // relative
        int code;
    };
    const std::vector<Case> cases = {
        {"missing directory", [](vela::test::TempDir&) {}, "no/such/dir/file", ENOENT},
        {"directory that is a file (unwritable)",
         [](vela::test::TempDir& d) { File::WriteAllText(d.Sub("plain"), "p"); }, "plain/file", ENOTDIR},
        {"a directory at the path", [](vela::test::TempDir& d) { engine::Directory::CreateDirectory(d.Sub("dir")); },
         "dir", EISDIR},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        vela::test::TempDir dir;
        c.plant(dir);
        // Listed after planting, so the planted file is part of the expected state and anything
        // extra is a leftover of the failed write.
        const auto before = engine::Directory::GetFiles(dir.path());
        EXPECT_EQ(ErrorOf([&] { File::WriteAllText(dir.Sub(c.path), "new"); }), c.code);
        EXPECT_EQ(engine::Directory::GetFiles(dir.path()), before);
    }
}

TEST(StagedFile, ALinkPlantedAtThePathIsReplacedNeverWrittenThrough) {
    vela::test::TempDir dir;
    File::WriteAllText(dir.Sub("victim"), "keep me");
    // The rest of the test means nothing without the link, hence ASSERT.
    ASSERT_EQ(::symlink(dir.Sub("victim").c_str(), dir.Sub("manifest").c_str()), 0);
    File::WriteAllBytes(dir.Sub("manifest"), Bytes("new"), 3, Durability::Flushed);
    struct stat st {};
    // lstat looks at the name itself. stat would follow a surviving link to the victim, which is a
    // regular file too, and the check would pass wrongly.
    ASSERT_EQ(::lstat(dir.Sub("manifest").c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode)) << "the link itself is replaced";
    EXPECT_EQ(File::ReadAllText(dir.Sub("manifest")), "new");
    EXPECT_EQ(File::ReadAllText(dir.Sub("victim")), "keep me");
}

TEST(StagedFile, PublishByRenameReportsTheCodeAndKeepsTheSource) {
    struct Case {
        const char* name;
        // Relative to the temporary directory; "from/to" fails because "from" is the source file
        // itself, used as a directory.
        std::string to;
        Durability durability;
        int code;
    };
    const std::vector<Case> cases = {
        {"into a missing directory", "missing/dir/to", Durability::DataFlushed, ENOENT},
        {"into a file that is no directory", "from/to", Durability::Flushed, ENOTDIR},
        {"beside it, flushing the directory", "to", Durability::Flushed, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        vela::test::TempDir dir;
        File::WriteAllText(dir.Sub("from"), "data");
        // PublishByRename returns the error code instead of throwing, with 0 for success.
        EXPECT_EQ(StagedFile::PublishByRename(dir.Sub("from"), dir.Sub(c.to), c.durability), c.code);
        // The source is gone exactly when the rename worked, so a caller still has its data after
        // a failure.
        EXPECT_EQ(File::Exists(dir.Sub("from")), c.code != 0);
        if (c.code == 0) {
            EXPECT_EQ(File::ReadAllText(dir.Sub(c.to)), "data");
        }
    }
}

} // namespace
