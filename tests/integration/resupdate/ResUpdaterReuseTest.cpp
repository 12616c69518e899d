// A new file whose bytes the player holds already (built in, or installed
// under another versioned name) is copied from there, checked, and not
// downloaded; a held file that is not what its entry names is downloaded
// instead.
#include "tests/integration/resupdate/ResUpdateFixture.h"

#include "engine/assets/ZipArchive.h"

#include <functional>
#include <sys/stat.h>

namespace {

using vela::test::MakeTestRes;
using vela::test::ResListOf;
using vela::test::TestRes;

class ResUpdaterReuseTest : public vela::test::ResUpdateOverCurlTest {
protected:
    // How the player holds the file the target brings back.
    enum class Held { BuiltIn, InstalledElsewhere, InstalledMarkedBuiltIn };

    struct Setup {
        // `builtIn` stays null unless the held file comes from the package's own list, as in
        // Held::BuiltIn.
        std::shared_ptr<vela::VersionedResManifestTxt::ResList> cur, builtIn;
        TestRes heldFile;   // where the bytes are now
        TestRes targetFile; // what the target wants (served, should it be fetched)
        // Where the bytes are really written, so a test can spoil, inspect or delete the source
        // without working out its path again.
        std::string heldPath;
    };

    // Current version: one installed file "RawFiles/other.txt"; the target
    // keeps it and wants `content` at "RawFiles/back.bytes".
    Setup Arrange(Held held, const std::string& content) {
        Setup s;
        TestRes other = MakeTestRes("RawFiles/other.txt", "installed and kept");
        // The file is in both the current and the target list, so it must be on the disk and cause
        // no work of its own.
        engine::File::WriteAllText(HotPath(other), other.content);
        // The target is downloadable in each arrangement, so a run succeeds with or without reuse
        // and only the request counts show which happened.
        s.targetFile = Serve("RawFiles/back.bytes", content);
        switch (held) {
        case Held::BuiltIn: // the package's file at the same path; the installed version changed it
            s.heldFile = MakeTestRes("RawFiles/back.bytes", content);
            s.heldPath = BuiltInPath(s.heldFile);
            // The current list says nothing of back.bytes; the built-in list is what leads the
            // updater to the held copy.
            s.cur = ResListOf({other});
            s.builtIn = ResListOf({s.heldFile});
            break;
        case Held::InstalledElsewhere: // installed at another path, with another extension
            s.heldFile = MakeTestRes("RawFiles/moved/back.txt", content);
            s.heldPath = HotPath(s.heldFile);
            // Neither path nor extension matches the target's, so the file can only be found by
            // what its entry says of the content.
            s.cur = ResListOf({other, s.heldFile});
            break;
        case Held::InstalledMarkedBuiltIn: // installed, read from the package
            s.heldFile = MakeTestRes("RawFiles/moved/back.txt", content);
            s.heldPath = BuiltInPath(s.heldFile);
            // The order matters: the next line marks the second entry, index 1, as built in. Its
            // bytes are then expected at the package's path, where `heldPath` points.
            s.cur = ResListOf({other, s.heldFile});
            (*s.cur)[1]->isBuiltIn(true);
            break;
        }
        engine::File::WriteAllText(s.heldPath, s.heldFile.content);
        target = ResListOf({other, s.targetFile});
        return s;
    }

    // Set by Arrange and not part of the Setup it returns, so a test must call Arrange before it
    // passes this to Start.
    std::shared_ptr<vela::VersionedResManifestTxt::ResList> target;
};

TEST_F(ResUpdaterReuseTest, AFileThePlayerHoldsIsCopiedFromThereAndNotDownloaded) {
    struct Row {
        const char* what;
        Held held;
        engine::RuntimePlatform platform;
        bool zippedPackage = false;
    } rows[] = {
        {"reverted to its built-in content, the package read through the Java bridge", Held::BuiltIn,
         engine::RuntimePlatform::Android},
        {"reverted to its built-in content, the package a directory of the desktop", Held::BuiltIn,
         engine::RuntimePlatform::LinuxPlayer},
        {"reverted to its built-in content, the package a zip file of the desktop", Held::BuiltIn,
         engine::RuntimePlatform::LinuxPlayer, true},
        {"installed under another path and extension", Held::InstalledElsewhere, engine::RuntimePlatform::Android},
        {"installed elsewhere and read from the package", Held::InstalledMarkedBuiltIn, engine::RuntimePlatform::Android},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // Each row begins with a reset player. The server keeps its record of requests, so the
        // count is taken before the run and compared afterwards.
        vela::test::VerUpdatePlayer::Reset(server.Url("/api"), server.Url("/res"));
        engine::Application::SetPlatform(row.platform);
        log.Clear();
        const size_t requestsBefore = server.requests().size();
        const std::string content = vela::test::Pattern(40000, 7);
        Setup s = Arrange(row.held, content);
        if (row.zippedPackage) { // the held file only inside the zip
            engine::detail::ZipWriter zip;
            // The name inside the archive is the resource root directory, a slash and the entry's
            // name.
            zip.Add(std::string(vela::Config::kResRootDirName) + "/" + s.heldFile.name(), engine::Bytes(content.begin(), content.end()));
            // The zip's place is derived from the present streaming assets path, so it must be
            // worked out before that path is changed below.
            const std::string zipPath = engine::Path::GetDirectoryName(engine::Application::streamingAssetsPath()) + "/package.zip";
            engine::File::WriteAllBytes(zipPath, zip.Finish());
            // With the loose file gone, the archive is the one place in the package that still
            // holds the bytes.
            engine::File::Delete(s.heldPath);
            engine::Application::SetStreamingAssetsPath(zipPath);
        }
        Start(s.cur, target, s.builtIn);
        ASSERT_TRUE(RunToEnd());

        EXPECT_TRUE(updater->IsFinalSuccess()) << updater->failureReason();
        // Counts requests for any path, so a download of the file that is merely kept would be
        // noticed too.
        EXPECT_EQ(server.requests().size(), requestsBefore) << "nothing is downloaded";
        EXPECT_EQ(engine::File::ReadAllText(HotPath(s.targetFile)), content);
        EXPECT_TRUE(log.Contains("Held files reused instead of downloaded: 1 (40000 bytes")) << testing::PrintToString(log.Messages());
        // The target lists two files, but "RawFiles/other.txt" is unchanged, so both saved lists
        // hold just the reused one.
        EXPECT_EQ(SavedDownloads(), 1) << "the work lists count it as in place";
        EXPECT_EQ(SavedCopies(), 1);
        // The held file is now inside the archive and no longer at `heldPath`, so the inode and
        // deletion checks do not apply to this row.
        if (row.zippedPackage) continue;
        struct stat held {}, copy {};
        ASSERT_EQ(::stat(s.heldPath.c_str(), &held), 0);
        ASSERT_EQ(::stat(HotPath(s.targetFile).c_str(), &copy), 0);
        // Equal inode numbers mean two names for one file, which takes no second 40000 bytes on
        // the disk. The comparison works both ways: for the two kinds of package file the numbers
        // must differ.
        EXPECT_EQ(held.st_ino == copy.st_ino, row.held == Held::InstalledElsewhere)
            << "an installed file gets a second name; a package's file is copied";

        // The installed source is obsolete in the target: it goes only after
        // the manifest is installed, and its copy stays.
        task = host->StartFrameTask(updater->DoDeleteUnused());
        ASSERT_TRUE(RunToEnd());
        // Only the source in the hot-update directory is removed. A package file must stay, even
        // where the current list names it and the target does not.
        EXPECT_EQ(engine::File::Exists(s.heldPath), row.held != Held::InstalledElsewhere);
        // Where the two names shared one inode, deleting the source took away a name and not the
        // data.
        EXPECT_EQ(engine::File::ReadAllText(HotPath(s.targetFile)), content);
    }
}

TEST_F(ResUpdaterReuseTest, AHeldFileThatIsNotTheFileItsEntryNamesIsDownloadedInstead) {
    const std::string content = vela::test::Pattern(40000, 8);
    struct Row {
        const char* what;
        Held held;
        // Runs after Arrange, so the entries still describe the intact content while the file at
        // `path` no longer matches them.
        std::function<void(const std::string& path)> spoil;
        // Text that the log line must contain. It differs for each row, so a row passes only if
        // the intended check refused the file: the MD5, the size of 1000 instead of 40000, or the
        // copy itself.
        const char* why;
    } rows[] = {
        {"an installed file changed on disk, its CRC-32 kept", Held::InstalledElsewhere,
         [&](const std::string& path) {
             std::string changed = content;
             // One bit changes and the length stays; the next step brings the CRC-32 back to the
             // original's, so neither size nor CRC-32 reveals the change. The path "x" does not
             // matter there, as only the CRC-32 of the content is used.
             changed[100] ^= 1;
             engine::File::WriteAllText(path, vela::test::WithCrc32(changed, static_cast<uint32_t>(
                                                                         MakeTestRes("x", content).entry->crc32())));
         },
         "its MD5 is"},
        {"a built-in file cut short", Held::BuiltIn,
         [&](const std::string& path) { engine::File::WriteAllText(path, content.substr(0, 1000)); }, "it has 1000 bytes"},
        {"an installed file that is gone", Held::InstalledElsewhere,
         [](const std::string& path) { engine::File::Delete(path); }, "the copy failed: IOError"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        vela::test::VerUpdatePlayer::Reset(server.Url("/api"), server.Url("/res"));
        log.Clear();
        Setup s = Arrange(row.held, content);
        // The rows share one target, so earlier downloads of it are already in the count and only
        // the difference belongs to this run.
        const size_t fetchedBefore = server.RequestCount(ServedPath(s.targetFile));
        row.spoil(s.heldPath);
        Start(s.cur, target, s.builtIn);
        ASSERT_TRUE(RunToEnd());

        EXPECT_TRUE(updater->IsFinalSuccess()) << updater->failureReason();
        EXPECT_EQ(server.RequestCount(ServedPath(s.targetFile)) - fetchedBefore, 1u) << "downloaded instead";
        EXPECT_EQ(engine::File::ReadAllText(HotPath(s.targetFile)), content);
        // Counts the lines about this target, so a refusal that is reported twice, or not at all,
        // fails the test.
        int lines = 0;
        for (const std::string& m : log.Messages())
            if (m.find("is not reused for \"RawFiles/back.bytes\", it is downloaded: ") != std::string::npos) {
                ++lines;
                EXPECT_NE(m.find(row.why), std::string::npos) << m;
            }
        EXPECT_EQ(lines, 1) << "one line says why";
    }
}

} // namespace
