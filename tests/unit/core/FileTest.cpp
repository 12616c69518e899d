/*
 * Checks what file operations leave behind when they succeed, fail or are refused. Each test works
 * in its own temporary directory, so counting the files there shows whether a write or link left
 * an extra name. Failures come as IOError carrying an errno code, while a link across file systems
 * just returns false and look-ups answer with a value. The link tests compare inode numbers as
 * well as content, because a copy would have the same text.
 */
#include "engine/core/File.h"
#include "engine/core/Errors.h"

#include "tests/support/TempDir.h"

#include <cerrno>
#include <optional>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using engine::File;

TEST(File, InterruptedWholeFileWriteLeavesTheOldFileIntact) {
    vela::test::TempDir dir;
    std::string path = dir.Sub("manifest.txt");
    File::WriteAllText(path, "old content");
    // The failure is armed for the next write only, so it has to come after the old content is in
    // place.
    File::FailNextWriteAfterForTesting(3);
    try {
        File::WriteAllText(path, "new content that is longer");
        FAIL() << "the write should have failed";
    } catch (const engine::IOError& e) {
        EXPECT_EQ(e.code(), EIO);
    }
    // Had the write gone straight into the target, the old text would already be lost or mixed
    // with the first new bytes.
    EXPECT_EQ(File::ReadAllText(path), "old content");
    EXPECT_EQ(engine::Directory::GetFiles(dir.path()).size(), 1u) << "no temporary file is left behind";
}

TEST(File, MissingFileRaisesTheIOErrorWithItsCode) {
    vela::test::TempDir dir;
    try {
        File::ReadAllBytes(dir.Sub("absent"));
        // Reading a missing file raises the more specific FileNotFoundException; the write below
        // is caught as IOError, with the same code.
        FAIL();
    } catch (const engine::FileNotFoundException& e) {
        EXPECT_EQ(e.code(), ENOENT);
    }
    try {
        File::WriteAllText(dir.Sub("no/such/dir/file"), "x");
        FAIL();
    } catch (const engine::IOError& e) {
        EXPECT_EQ(e.code(), ENOENT);
    }
}

TEST(File, CopyRespectsOverwriteAndDirectoriesChain) {
    vela::test::TempDir dir;
    // Neither a nor a/b exists yet, so the call has to create the parents too.
    engine::Directory::CreateDirectory(dir.Sub("a/b/c"));
    EXPECT_TRUE(engine::Directory::Exists(dir.Sub("a/b/c")));
    File::WriteAllText(dir.Sub("src"), "1");
    File::WriteAllText(dir.Sub("dst"), "2");
    // dst exists with other content, so the copy is refused unless overwriting is asked for.
    EXPECT_THROW(File::Copy(dir.Sub("src"), dir.Sub("dst"), false), engine::IOError);
    File::Copy(dir.Sub("src"), dir.Sub("dst"), true);
    EXPECT_EQ(File::ReadAllText(dir.Sub("dst")), "1");
    File::Delete(dir.Sub("dst"));
    File::Delete(dir.Sub("dst")); // deleting a missing file is fine
    EXPECT_FALSE(File::Exists(dir.Sub("dst")));
}

// Gives 0 when the path cannot be examined. Inode numbers are comparable only within one file
// system, which holds for two names in the same directory.
ino_t InodeOf(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

TEST(File, LinkReplacesTheDestinationWithTheSourcesFile) {
    vela::test::TempDir dir;
    File::WriteAllText(dir.Sub("src"), "new");
    File::WriteAllText(dir.Sub("dst"), "old");
    // The system's link call refuses a name that already exists, so replacing dst takes more than
    // that one call.
    ASSERT_TRUE(File::Link(dir.Sub("src"), dir.Sub("dst")));
    EXPECT_EQ(File::ReadAllText(dir.Sub("dst")), "new");
    EXPECT_EQ(InodeOf(dir.Sub("dst")), InodeOf(dir.Sub("src")));
    // Linking again onto the same file changes nothing and leaves no temporary name.
    ASSERT_TRUE(File::Link(dir.Sub("src"), dir.Sub("dst")));
    // A POSIX rename between two names of the same file does nothing and keeps both, so a link
    // first made under a temporary name would survive here if it were not removed. Only src and
    // dst may remain.
    EXPECT_EQ(engine::Directory::GetFiles(dir.path()).size(), 2u);
    // A source that is gone is an error, and the destination stays as it was.
    try {
        File::Link(dir.Sub("absent"), dir.Sub("dst"));
        FAIL() << "a missing source should throw";
    } catch (const engine::IOError& e) {
        EXPECT_EQ(e.code(), ENOENT);
    }
    EXPECT_EQ(File::ReadAllText(dir.Sub("dst")), "new");
    EXPECT_EQ(engine::Directory::GetFiles(dir.path()).size(), 2u);
}

TEST(File, LinkAcrossFileSystemsChangesNothing) {
    vela::test::TempDir dir;
    const std::string shm = "/dev/shm";
    struct stat here {}, there {};
    // A hard link cannot cross file systems, and differing device numbers prove there are two.
    // Where /dev/shm is missing or on the same device, the case cannot be set up and is skipped.
    if (::stat(dir.path().c_str(), &here) != 0 || ::stat(shm.c_str(), &there) != 0 || here.st_dev == there.st_dev)
        GTEST_SKIP() << "no second file system to link across";
    File::WriteAllText(dir.Sub("dst"), "old");
    // /dev/shm is shared by all processes, so the process id keeps parallel runs apart.
    const std::string src = shm + "/vela-link-test-" + std::to_string(::getpid());
    File::WriteAllText(src, "new");
    EXPECT_FALSE(File::Link(src, dir.Sub("dst")));
    // This file lies outside the temporary directory and has to be deleted by hand. The check
    // before it is an EXPECT, so the deletion runs even if that check fails.
    File::Delete(src);
    EXPECT_EQ(File::ReadAllText(dir.Sub("dst")), "old");
    EXPECT_EQ(engine::Directory::GetFiles(dir.path()).size(), 1u);
}

// What each look-up makes of a planted link, a dangling one, a directory and a free name.
TEST(File, LookUpsThatNeverFollowALink) {
    vela::test::TempDir dir;
    File::WriteAllText(dir.Sub("a.part"), "12345");
    ASSERT_EQ(::symlink(dir.Sub("a.part").c_str(), dir.Sub("link.part").c_str()), 0);
    // The link's target is never created, yet the link itself occupies the name.
    ASSERT_EQ(::symlink(dir.Sub("absent").c_str(), dir.Sub("dangling.part").c_str()), 0);
    engine::Directory::CreateDirectory(dir.Sub("d.part"));
    File::WriteAllText(dir.Sub("other"), "x");
    struct Case {
        const char* name;
        bool taken;
        std::optional<int64_t> plainLength;
    };
    // A name can be taken and still have no plain length: links and directories count as taken,
    // but only a.part reports its 5 bytes. An empty optional keeps that apart from an empty file's
    // length of 0.
    const std::vector<Case> cases = {
        {"a.part", true, 5},          {"link.part", true, std::nullopt}, {"dangling.part", true, std::nullopt},
        {"d.part", true, std::nullopt}, {"absent", false, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(File::NameTaken(dir.Sub(c.name)), c.taken);
        EXPECT_EQ(File::PlainFileLength(dir.Sub(c.name)), c.plainLength);
    }
    // Everything but "other" ends in .part, so the suffix alone would let the directory and both
    // links through.
    const auto parts = engine::Directory::GetPlainFilesEndingIn(dir.path(), ".part");
    ASSERT_EQ(parts.size(), 1u) << "only the plain file: no link, no directory, no other name";
    EXPECT_EQ(parts[0].name, "a.part");
    EXPECT_EQ(parts[0].size, 5u);
    EXPECT_THROW(engine::Directory::GetPlainFilesEndingIn(dir.Sub("absent"), ".part"), engine::IOError);
    EXPECT_TRUE(engine::Directory::OnSameFileSystem(dir.path(), dir.Sub("d.part")));
    // A path that does not exist gives false here, whereas listing a missing directory throws.
    EXPECT_FALSE(engine::Directory::OnSameFileSystem(dir.path(), dir.Sub("absent")));
}

} // namespace
