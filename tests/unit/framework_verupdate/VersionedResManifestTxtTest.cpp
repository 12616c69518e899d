/*
 * Checks how a text manifest of versioned resources is read, refused and written back. The first
 * valid line is a summary of eight fields separated by semicolons, and later valid lines are
 * entries of four; blank lines and lines starting with "#" are skipped but still count in the line
 * number of an error. The file name an entry is stored under is derived from its md5 and the
 * extension of its path, so bad values are refused both when a manifest is read and when an entry
 * is constructed. A read replaces the whole content with new objects, which leaves lists handed
 * out earlier intact.
 */
#include "framework/verupdate/VersionedResManifestTxt.h"

#include "engine/core/Errors.h"
#include "engine/core/File.h"
#include "tests/support/TempDir.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

using ::testing::HasSubstr;
using vela::VersionedRes;
using vela::VersionedResManifestTxt;
using vela::VersionedResSummary;

// Mixes the forms a reader has to accept: a comment, a blank line, a carriage return before one
// line feed, checksums of 0 and -1, and an entry with surplus fields. The carriage return must be
// dropped, or the last number of the summary would not parse.
const char* kManifest =
    "# built by the resource tool\n"
    "\n"
    "main;4f2a9c1;Android;1700000000;google;1.2.0;1.0.3;1700000100\r\n"
    "RawFiles/txts/asset2ab.txt;120;0cc175b9c0f1b6a831c399e269772661;3421780262\n"
    "AssetBundles/ui/panel.ab;4096;92eb5ffee6ae2fec3ad71c777531578f;0\n"
    "HotDlls/Game.dll;70000;4a8a08f09d37b73795649038408b5f33;-1;extra;fields\n";

TEST(VersionedResManifestTxt, ReadsTheSummaryAndTheEntriesInFileOrder) {
    VersionedResManifestTxt manifest;
    manifest.ReadFromContent(kManifest);
    const VersionedResSummary& s = *manifest.GetSummary();
    EXPECT_EQ(s.branch(), "main");
    EXPECT_EQ(s.vcsHash(), "4f2a9c1");
    EXPECT_EQ(s.platform(), "Android");
    EXPECT_EQ(s.buildTime(), 1700000000);
    EXPECT_EQ(s.channel(), "google");
    EXPECT_EQ(s.appVersion(), "1.2.0");
    EXPECT_EQ(s.resVersion(), "1.0.3");
    EXPECT_EQ(s.makeTime(), 1700000100);
    // Only valid lines are counted: the summary is on the third line of the text but is number 1,
    // and the last entry, on the sixth, is number 4.
    EXPECT_EQ(s.validLineNum(), 1);

    const auto& list = *manifest.GetResList();
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0]->filePath(), "RawFiles/txts/asset2ab.txt");
    EXPECT_EQ(list[0]->size(), 120);
    EXPECT_EQ(list[0]->md5(), "0cc175b9c0f1b6a831c399e269772661");
    // Above 2147483647, the signed 32-bit maximum, so the checksum needs a wider type than the
    // size does.
    EXPECT_EQ(list[0]->crc32(), 3421780262LL);
    EXPECT_EQ(list[0]->versionedFileName(), "0cc175b9c0f1b6a831c399e269772661.txt");
    EXPECT_FALSE(list[0]->isBuiltIn());
    EXPECT_EQ(list[1]->versionedFileName(), "92eb5ffee6ae2fec3ad71c777531578f.ab");
    EXPECT_EQ(list[2]->crc32(), -1); // more than four fields: the first four count
    EXPECT_EQ(list[2]->validLineNum(), 4);
    // The flag has no field in the text. It is false after a read, and the caller sets it on the
    // entry.
    list[2]->isBuiltIn(true);
    EXPECT_TRUE(list[2]->isBuiltIn());
}

TEST(VersionedResManifestTxt, EmptyOrSummaryOnlyManifests) {
    struct Case {
        const char* name;
        const char* content;
        const char* resVersion;
    } cases[] = {
        {"empty file: empty summary", "", ""},
        {"comments only: empty summary", "# a\n\n#b", ""},
        {"summary only", "b;h;p;1;c;1.0;2.0.1;2", "2.0.1"},
        {"comments before the summary do not change which line it is", "#x\n\n  # y\nb;h;p;1;c;1.0;3.0;2", "3.0"},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        VersionedResManifestTxt manifest;
        // Gives the manifest a summary and an entry first, so that anything surviving the second
        // read shows up in the checks.
        manifest.ReadFromContent("x;1;y;1;c;1;9.9;1\nold;1;m;1"); // replaced by the read
        manifest.ReadFromContent(c.content);
        // Even empty content leaves a summary object with empty fields, so callers can use it
        // without a null check after a read.
        ASSERT_NE(manifest.GetSummary(), nullptr);
        EXPECT_EQ(manifest.GetSummary()->resVersion(), c.resVersion);
        EXPECT_TRUE(manifest.GetResList()->empty());
    }
}

TEST(VersionedResManifestTxt, BadLinesFailTheRead) {
    const std::string summary = "b;h;p;1;c;1.0;1.0.0;2\n";
    // The fragments pin both the line in the text and the valid line, which help to find the fault
    // in a long manifest. The number 2147483648 is one more than a signed 32-bit field holds.
    // Names used by the updater's own lists are refused whatever their case, so "downloadlist"
    // with ".TXT" fails too. The NUL case passes the length 13, because the string would otherwise
    // end after "m".
    struct Case {
        const char* name;
        std::string content;
        const char* fragment;
    } cases[] = {
        {"summary with too few fields", "b;h;p;1;c;1.0;1.0.0", "line 1 (valid line 1): expected at least 8 fields"},
        {"summary buildTime not numeric", "b;h;p;x;c;1.0;1.0.0;2", "buildTime \"x\""},
        {"summary makeTime out of range", "b;h;p;1;c;1.0;1.0.0;2147483648", "makeTime \"2147483648\" is out of"},
        {"entry with three fields", summary + "a.txt;1;m", "line 2 (valid line 2): expected at least 4 fields"},
        {"entry size not numeric", summary + "a.txt;big;m;1", "size \"big\""},
        {"entry size above 32 bits", summary + "a.txt;2147483648;m;1", "size \"2147483648\" is out of the 32-bit range"},
        {"entry crc32 not numeric", summary + "a.txt;1;m;0x1F", "crc32 \"0x1F\""},
        {"entry crc32 above 64 bits", summary + "a.txt;1;m;99999999999999999999", "crc32"},
        {"md5 that climbs out of the directory", summary + "a.txt;1;../../x;1", "not a plain file name"},
        {"md5 with a separator", summary + "a;1;sub/name;1", "not a plain file name"},
        {"md5 with a backslash", summary + "a;1;sub\\name;1", "not a plain file name"},
        {"versioned name \"..\"", summary + "noext;1;..;1", "not a plain file name"},
        {"empty versioned name", summary + "noext;1;;1", "not a plain file name"},
        {"the updater's own manifest", summary + "a.txt;1;VersionedResManifest;1", "not a plain file name"},
        {"a work list, in another case", summary + "a.TXT;1;downloadlist;1", "not a plain file name"},
        {"the copy list", summary + "a.txt;1;CopyList;1", "not a plain file name"},
        {"a terminal escape", summary + "a.txt;1;m\x1b[2J;1", "\"m\\x1b[2J.txt\" is not a plain file name"},
        {"a NUL", summary + std::string("a.txt;1;m\0x;1", 13), "\"m\\x00x.txt\" is not a plain file name"},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        VersionedResManifestTxt manifest;
        // Caught by hand because the message is checked as well. A bad name found during a read is
        // a FormatException like any other bad line, while the constructor reports it as an
        // ArgumentException.
        try {
            manifest.ReadFromContent(c.content);
            FAIL() << "no error";
        } catch (const engine::FormatException& e) {
            EXPECT_THAT(e.what(), HasSubstr(c.fragment));
        }
    }
}

TEST(VersionedResManifestTxt, VersionedFileNameIsMd5AndTheLastComponentsExtension) {
    struct Case {
        const char* filePath;
        const char* expected;
    } cases[] = {
        {"a/b/c.txt", "m.txt"},
        {"a/b/c", "m"},
        {"a/b.d/c", "m"},       // a dot in a directory is no extension
        {"a/b/c.", "m"},        // ends with "."
        {"a/x.tar.gz", "m.gz"}, // from the last "."
        {"a/.hidden", "m.hidden"},
        {"top.bytes", "m.bytes"},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.filePath);
        // Only the md5 and the path matter for the name; the size and the checksum are fillers.
        VersionedRes res(c.filePath, 1, "m", 2);
        EXPECT_EQ(res.versionedFileName(), c.expected);
    }
    // Same content and extension, different paths: one versioned file.
    VersionedResManifestTxt manifest;
    // The two png entries share the md5 "abc" and both become "abc.png", although their
    // directories and names differ. The jpg has the same md5 but becomes "abc.jpg", so it is a
    // separate file.
    manifest.ReadFromContent("b;h;p;1;c;1;1;1\nui/a.png;3;abc;7\nfx/b.png;3;abc;7\nfx/b.jpg;3;abc;7");
    const auto& list = *manifest.GetResList();
    EXPECT_EQ(list[0]->versionedFileName(), list[1]->versionedFileName());
    EXPECT_NE(list[1]->versionedFileName(), list[2]->versionedFileName());
}

TEST(VersionedResManifestTxt, ConstructorRefusesUnsafeVersionedFileNames) {
    // The path has no extension, so the md5 alone is the whole file name. That is what makes the
    // empty string and ".." reach the check unchanged.
    for (const char* md5 : {"", "..", "../x", "a/b", "a\\b"}) {
        SCOPED_TRACE(md5);
        EXPECT_THROW(VersionedRes("noext", 1, md5, 1), engine::ArgumentException);
    }
}

TEST(VersionedResManifestTxt, WritesTheSummaryFirstAndReadsBackTheSame) {
    vela::test::TempDir dir;
    VersionedResManifestTxt manifest;
    manifest.Init();
    manifest.WriteToPath(dir.Sub("empty/VersionedResManifest.txt"));
    // An initialised but empty manifest still writes all eight summary fields: text as nothing,
    // numbers as 0, and no line break at the end.
    EXPECT_EQ(engine::File::ReadAllText(dir.Sub("empty/VersionedResManifest.txt")), ";;;0;;;;0");

    *manifest.GetSummary() = VersionedResSummary("dev", "abc", "Android", -5, "ch", "1.0", "1.0.1", 7);
    // The greatest unsigned 32-bit value has to come back from the text as it is and not as -1.
    manifest.GetResList()->push_back(std::make_shared<VersionedRes>("a/b.txt", 10, "d41d", 4294967295LL));
    manifest.GetResList()->push_back(std::make_shared<VersionedRes>("c", 0, "e5f6", 0));
    std::string path = dir.Sub("VersionedResManifest.txt");
    manifest.WriteToPath(path);
    EXPECT_EQ(engine::File::ReadAllText(path), "dev;abc;Android;-5;ch;1.0;1.0.1;7\na/b.txt;10;d41d;4294967295\nc;0;e5f6;0");

    VersionedResManifestTxt back;
    back.ReadFromPath(path);
    EXPECT_EQ(back.GetSummary()->buildTime(), -5);
    ASSERT_EQ(back.GetResList()->size(), 2u);
    EXPECT_EQ((*back.GetResList())[0]->crc32(), 4294967295LL);
    // The entries were built without a line number; the read assigns it, counting the summary as
    // 1.
    EXPECT_EQ((*back.GetResList())[1]->validLineNum(), 3);
}

TEST(VersionedResManifestTxt, AListHandedOutSurvivesTheNextRead) {
    VersionedResManifestTxt manifest;
    manifest.ReadFromContent(kManifest);
    auto list = manifest.GetResList();
    auto summary = manifest.GetSummary();
    // The read makes a new list and summary instead of clearing the old ones. A holder of the
    // earlier pointers keeps the old data and has to call the getters again to see the new.
    manifest.ReadFromContent("");
    EXPECT_EQ(list->size(), 3u);
    EXPECT_EQ(summary->resVersion(), "1.0.3");
    EXPECT_TRUE(manifest.GetResList()->empty());
}

} // namespace
