/*
 * Fixes two lookups by value: how path parts are joined with slashes, and which bundle platform
 * name belongs to a runtime platform.
 */
#include "framework/assets/AssetUtility.h"
#include "framework/assets/PathUtility.h"

#include "engine/core/Errors.h"

#include <gtest/gtest.h>

namespace {

using vela::PathUtility;

TEST(PathUtility, CombineByADSTakesPartsAsTheyAre) {
    struct Case {
        std::vector<std::string> parts;
        std::string joined;
    };
    // One slash goes between neighbouring parts, and nothing is trimmed or collapsed: {"a/", "b"}
    // gives "a//b", and an empty middle part keeps the slash on both its sides.
    const Case cases[] = {
        {{"RawFiles", "txts/asset2ab.txt"}, "RawFiles/txts/asset2ab.txt"},
        {{"AssetBundles", "ui/main.vbundle"}, "AssetBundles/ui/main.vbundle"},
        {{"a/", "b"}, "a//b"},
        {{"single"}, "single"},
        {{"a", "", "b"}, "a//b"},
        {{" a ", "b "}, " a /b "},
        {{"http://host:80", "ch", "file.txt"}, "http://host:80/ch/file.txt"},
        {{}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.joined);
        EXPECT_EQ(PathUtility::CombineByADS(c.parts), c.joined);
    }
    EXPECT_EQ(PathUtility::CombineByADS({"x", "y", "z"}), "x/y/z");
}

TEST(AssetUtility, NamesTheBundlePlatform) {
    EXPECT_EQ(vela::AssetUtility::GetPlatformName(engine::RuntimePlatform::Android), "Android");
    EXPECT_EQ(vela::AssetUtility::GetPlatformName(engine::RuntimePlatform::LinuxPlayer), "Linux");
    // The cast makes a value that has no platform name; the call must throw for it instead of
    // returning some default.
    EXPECT_THROW(vela::AssetUtility::GetPlatformName(static_cast<engine::RuntimePlatform>(42)),
                 engine::NotImplementedException);
}

} // namespace
