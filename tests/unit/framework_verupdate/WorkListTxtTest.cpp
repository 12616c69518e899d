/*
 * Checks how the download and copy lists turn semicolon-separated text into keyed items and back.
 * The dictionary holds shared pointers, so a state changed on an item that a test still holds
 * shows up in the next write. Damaged text is fed to both readers, which must raise a format error
 * that tells where and why.
 */
#include "framework/verupdate/CopyListTxt.h"
#include "framework/verupdate/DownloadListTxt.h"

#include "engine/core/Errors.h"
#include "engine/core/File.h"
#include "tests/support/TempDir.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

using ::testing::HasSubstr;
using vela::CopyItem;
using vela::CopyListTxt;
using vela::CopyState;
using vela::DowloadItem;
using vela::DownloadListTxt;
using vela::DownloadState;

TEST(DownloadListTxt, ReadsItemsByVersionedFileName) {
    DownloadListTxt list;
    // 4294967295 is 2^32 - 1, too large for a signed 32-bit field, and must still be accepted as a
    // checksum. The fifth field of z is dropped.
    list.ReadFromContent("x;10;5;1\ny.ab;20;4294967295;2\nz;0;0;0;ignored");
    const auto& dict = *list.GetDict();
    ASSERT_EQ(dict.Count(), 3u);
    const DowloadItem& x = *dict.At("x");
    EXPECT_EQ(x.versionedFileName(), "x");
    EXPECT_EQ(x.GetKey(), "x");
    EXPECT_EQ(x.size(), 10);
    EXPECT_EQ(x.crc32(), 5);
    EXPECT_EQ(x.state(), DownloadState::Downloading);
    EXPECT_FALSE(x.completed());
    EXPECT_TRUE(dict.At("y.ab")->completed());
    EXPECT_EQ(dict.At("z")->state(), DownloadState::NotStart);
}

TEST(DownloadListTxt, ItemStatesAndRoundTrip) {
    vela::test::TempDir dir;
    DownloadListTxt list;
    list.Init();
    auto a = std::make_shared<DowloadItem>("a.txt", 3, 4);
    EXPECT_EQ(a->state(), DownloadState::NotStart);
    auto b = std::make_shared<DowloadItem>("b", 5, -1);
    list.GetDict()->Add(a->GetKey(), a);
    list.GetDict()->Add(b->GetKey(), b);
    a->MarkAsDownloading();
    b->MarkAsCompleted();
    std::string path = dir.Sub("MyRes/DownloadList.txt");
    list.WriteToPath(path);
    // Items come out in the order they were added, joined by line feeds with none after the last.
    EXPECT_EQ(engine::File::ReadAllText(path), "a.txt;3;4;1\nb;5;-1;2");
    a->MarkAsCompleted();
    list.WriteToPath(path); // work lists are rewritten whole
    DownloadListTxt back;
    back.ReadFromPath(path);
    EXPECT_TRUE(back.GetDict()->At("a.txt")->completed());
    EXPECT_EQ(back.GetDict()->At("b")->crc32(), -1);
}

TEST(CopyListTxt, ReadsWritesAndMarks) {
    vela::test::TempDir dir;
    CopyListTxt list;
    // The carriage return must not end up in the state field: x parses as state 2, and the write
    // below uses plain line feeds.
    list.ReadFromContent("x;10;2\r\ny;7;1");
    EXPECT_TRUE(list.GetDict()->At("x")->completed());
    EXPECT_EQ(list.GetDict()->At("y")->state(), CopyState::Copyinging);
    auto z = std::make_shared<CopyItem>("z", 1);
    EXPECT_EQ(z->state(), CopyState::NotStart);
    z->MarkAsCopying();
    EXPECT_EQ(z->state(), CopyState::Copyinging);
    list.GetDict()->Add("z", z);
    list.WriteToPath(dir.Sub("CopyList.txt"));
    EXPECT_EQ(engine::File::ReadAllText(dir.Sub("CopyList.txt")), "x;10;2\ny;7;1\nz;1;1");
}

TEST(WorkListTxt, DamagedListsFailTheRead) {
    struct Case {
        const char* name;
        bool download;
        const char* content;
        const char* fragment;
    } cases[] = {
        {"download: missing state", true, "x;10;5", "line 1 (valid line 1): expected at least 4 fields"},
        {"download: size not numeric", true, "x;ten;5;0", "size \"ten\""},
        {"download: crc32 out of range", true, "x;1;18446744073709551616;0", "crc32"},
        {"download: state out of range", true, "x;1;1;2147483648", "state \"2147483648\" is out of"},
        {"download: duplicate key", true, "x;1;1;0\n#c\nx;2;2;2", "line 3 (valid line 2): duplicate key \"x\""},
        {"copy: missing state", false, "x;10", "expected at least 3 fields"},
        {"copy: state not numeric", false, "x;1;done", "state \"done\""},
        {"copy: size below 32 bits", false, "x;-2147483649;0", "size \"-2147483649\" is out of"},
        {"copy: duplicate key", false, "a;1;0\nb;1;0\na;1;2", "line 3 (valid line 3): duplicate key \"a\""},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            if (c.download) DownloadListTxt().ReadFromContent(c.content);
            else CopyListTxt().ReadFromContent(c.content);
            // FAIL returns from the test function, so the first case that parses without an error
            // also ends the loop.
            FAIL() << "no error";
        } catch (const engine::FormatException& e) {
            EXPECT_THAT(e.what(), HasSubstr(c.fragment));
        }
    }
}

} // namespace
