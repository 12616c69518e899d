// The names respack accepts: paths the line-based tables can hold, and hot
// modules by their folder.
#include "tools/respack/AuthoringTree.h"
#include "tools/respack/PackError.h"
#include "tools/respack/PackPaths.h"

#include <gtest/gtest.h>

namespace {

TEST(PackPaths, OnlyPathsThatATableLineCanHoldAreAccepted) {
    // The refused rows cover an empty path, blanks, tabs and line breaks, the semicolon, the
    // backslash, empty, "." and ".." segments, and a "#" that begins any segment. Inside a segment
    // "#" is allowed, as the last row shows.
    struct Case {
        const char* path;
        bool accepted;
    } cases[] = {
        {"Txts/AppTxt_EN.txt", true}, {"a/b/c.d.e", true},        {"UI/Btn-1_x.png", true},
        {"", false},                  {"Txts/App Txt.txt", false}, {"Txts/a;b.txt", false},
        {"Txts\\a.txt", false},       {"Txts//a.txt", false},      {"Txts/../a.txt", false},
        {"./a.txt", false},           {"#notes.txt", false},       {"Txts/#x.txt", false},
        {"a\tb", false},              {"a\nb", false},              {"Txts/a#b.txt", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        if (c.accepted) {
            EXPECT_NO_THROW(respack::CheckTablePath(c.path, "raw file"));
        } else {
            EXPECT_THROW(respack::CheckTablePath(c.path, "raw file"), respack::PackError);
        }
    }
}

// The folder must be the first segment and match as a whole, but in any case: "hotdlls/sub/"
// counts, while "HotDllsX/" and "Txts/HotDlls/" don't. The ending decides too, since a ".sig"
// beside a module is refused.
TEST(PackPaths, HotModulesAreTheRawFilesUnderHotDllsButNotTheirSignatures) {
    EXPECT_TRUE(respack::IsHotModulePath("HotDlls/Game.dll.bytes"));
    EXPECT_TRUE(respack::IsHotModulePath("hotdlls/sub/Battle.dll.bytes"));
    EXPECT_FALSE(respack::IsHotModulePath("HotDlls/Game.dll.bytes.sig"));
    EXPECT_FALSE(respack::IsHotModulePath("Txts/HotDlls/Game.dll.bytes"));
    EXPECT_FALSE(respack::IsHotModulePath("HotDllsX/Game.dll.bytes"));
}

} // namespace
