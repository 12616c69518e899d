/*
 * Exercises whole-file writes, reads, copying and deletion on real files, each test working in its
 * own TempDir. Failures are checked by exception type and, for the read and write errors, by the
 * errno value that code() returns.
 */
#include "engine/core/File.h"
#include "engine/core/Errors.h"

#include "tests/support/TempDir.h"

#include <cerrno>
#include <gtest/gtest.h>

namespace {

using engine::File;

TEST(File, InterruptedWholeFileWriteLeavesTheOldFileIntact) {
    vela::test::TempDir dir;
    std::string path = dir.Sub("manifest.txt");
    File::WriteAllText(path, "old content");
    // Armed only after the first write, which has to succeed and supply the old content.
    File::FailNextWriteAfterForTesting(3);
    try {
        File::WriteAllText(path, "new content that is longer");
        FAIL() << "the write should have failed";
    } catch (const engine::IOError& e) {
        EXPECT_EQ(e.code(), EIO);
    }
    EXPECT_EQ(File::ReadAllText(path), "old content");
    // The one entry is manifest.txt itself, so a leftover temporary beside it would make the count
    // 2.
    EXPECT_EQ(engine::Directory::GetFiles(dir.path()).size(), 1u) << "no temporary file is left behind";
}

TEST(File, MissingFileRaisesTheIOErrorWithItsCode) {
    vela::test::TempDir dir;
    try {
        File::ReadAllBytes(dir.Sub("absent"));
        FAIL();
    } catch (const engine::FileNotFoundException& e) {
        EXPECT_EQ(e.code(), ENOENT);
    }
    try {
        // The parent directories are absent and the write does not create them, hence ENOENT.
        File::WriteAllText(dir.Sub("no/such/dir/file"), "x");
        FAIL();
    } catch (const engine::IOError& e) {
        EXPECT_EQ(e.code(), ENOENT);
    }
}

TEST(File, CopyRespectsOverwriteAndDirectoriesChain) {
    vela::test::TempDir dir;
    engine::Directory::CreateDirectory(dir.Sub("a/b/c"));
    EXPECT_TRUE(engine::Directory::Exists(dir.Sub("a/b/c")));
    File::WriteAllText(dir.Sub("src"), "1");
    File::WriteAllText(dir.Sub("dst"), "2");
    // dst already exists, so false must raise IOError. The same call with true then replaces "2"
    // by "1".
    EXPECT_THROW(File::Copy(dir.Sub("src"), dir.Sub("dst"), false), engine::IOError);
    File::Copy(dir.Sub("src"), dir.Sub("dst"), true);
    EXPECT_EQ(File::ReadAllText(dir.Sub("dst")), "1");
    File::Delete(dir.Sub("dst"));
    File::Delete(dir.Sub("dst")); // deleting a missing file is fine
    EXPECT_FALSE(File::Exists(dir.Sub("dst")));
}

} // namespace
