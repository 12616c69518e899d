/*
 * Checks the three resource directories derived from the platform's base paths, and the functions
 * that reject enumeration values outside the known members. The directories are worked out at the
 * first read and then kept for the process.
 */
#include "framework/core/Config.h"
#include "framework/core/ResUseMode.h"

#include "engine/core/Application.h"
#include "engine/core/Errors.h"

#include <gtest/gtest.h>

namespace {

using vela::Config;

TEST(Config, DirectoriesAreMyResUnderThePlayersThreeBasesAndFixedAtFirstRead) {
    // All three bases must be set before anything in this process reads a directory, or the
    // earlier paths would already be fixed.
    engine::Application::SetStreamingAssetsPath("/pkg/assets");
    engine::Application::SetPersistentDataPath("/data/files");
    engine::Application::SetTemporaryCachePath("/data/cache");

    EXPECT_EQ(Config::builtInResDir(), "/pkg/assets/MyRes");
    EXPECT_EQ(Config::hotUpdateResDir(), "/data/files/MyRes");
    EXPECT_EQ(Config::tempCacheResDir(), "/data/cache/MyRes");

    engine::Application::SetPersistentDataPath("/elsewhere");
    EXPECT_EQ(Config::hotUpdateResDir(), "/data/files/MyRes") << "worked out once per process";
}

TEST(Config, EnumerationValuesOutsideTheMembersAreNotSupported) {
    using vela::BuiltInResType;
    using vela::ResUseMode;
    for (int v : {0, 1, 2}) {
        SCOPED_TRACE(v);
        EXPECT_EQ(vela::CheckResUseMode(static_cast<ResUseMode>(v)), static_cast<ResUseMode>(v));
        EXPECT_EQ(vela::CheckBuiltInResType(static_cast<BuiltInResType>(v)), static_cast<BuiltInResType>(v));
    }
    // -1 and 3 lie directly outside the accepted range of 0 to 2, so a bound that is off by one
    // shows up.
    for (int v : {-1, 3, 100}) {
        SCOPED_TRACE(v);
        EXPECT_THROW(vela::CheckResUseMode(static_cast<ResUseMode>(v)), engine::NotSupportedException);
        EXPECT_THROW(vela::CheckBuiltInResType(static_cast<BuiltInResType>(v)), engine::NotSupportedException);
    }
}

} // namespace
