// A correctly signed target manifest is still refused when it was made for
// another channel, platform or a newer app (a replay), or when its entries
// cannot be installed side by side.
#include "framework/verupdate/TargetManifestCheck.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

using vela::TargetManifestCheck;
using vela::VersionedRes;
using vela::VersionedResSummary;

// Only platform, channel and app version differ between the cases; the remaining values are fixed,
// so a reported problem has to come from one of these three.
VersionedResSummary Summary(const std::string& platform, const std::string& channel, const std::string& appVersion) {
    return VersionedResSummary("main", "abc", platform, 1, channel, appVersion, "1.0.5", 2);
}

TEST(TargetManifestCheck, AManifestForAnotherChannelPlatformOrNewerAppIsRefusedNamingTheFieldAndBothValues) {
    const TargetManifestCheck::RunningApp app{"gp", "1.2.0", std::string("Android")};
    struct Case {
        const char* name;
        VersionedResSummary summary;
        std::optional<std::string> problem;
    };
    const Case cases[] = {
        {"the app's own", Summary("Android", "gp", "1.2.0"), std::nullopt},
        {"an older app's (one line served to several app versions)", Summary("Android", "gp", "1.0.0"), std::nullopt},
        {"the channel in other case", Summary("Android", "GP", "1.2.0"), std::nullopt},
        {"another channel", Summary("Android", "ios", "1.2.0"), "its channel is \"ios\", the app's is \"gp\""},
        {"another platform", Summary("iOS", "gp", "1.2.0"), "its platform is \"iOS\", the app's is \"Android\""},
        {"a newer app's", Summary("Android", "gp", "2.0.0"), "its app version is \"2.0.0\", newer than the app's \"1.2.0\""},
        {"a newer app's by a fourth component", Summary("Android", "gp", "1.2.0.1"),
         "its app version is \"1.2.0.1\", newer than the app's \"1.2.0\""},
        {"no app version", Summary("Android", "gp", ""), "its app version \"\" is not a version text (the app's is \"1.2.0\")"},
        {"a channel that writes to the log", Summary("Android", "x\n[Error] y", "1.2.0"),
         "its channel is \"x\\n[Error] y\", the app's is \"gp\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(TargetManifestCheck::BindingProblem(c.summary, app), c.problem);
    }
    // The iOS summary is like the one refused above; with no platform to compare against it is
    // accepted, since its channel and app version fit.
    const TargetManifestCheck::RunningApp noPlatform{"gp", "1.2.0", std::nullopt};
    EXPECT_EQ(TargetManifestCheck::BindingProblem(Summary("iOS", "gp", "1.2.0"), noPlatform), std::nullopt)
        << "without resources in force there is no platform to hold it to";
}

TEST(TargetManifestCheck, EntriesThatCannotBeInstalledTogetherAreRefused) {
    // The entries share one MD5 and, unless a case says otherwise, one size, so paths are what
    // sets them apart. It also makes the first case a check that equal content under two paths is
    // allowed.
    auto entry = [](const std::string& path, int32_t size = 3) {
        return std::make_shared<VersionedRes>(path, size, "0123456789abcdef0123456789abcdef", 1);
    };
    struct Case {
        const char* name;
        vela::VersionedResManifestTxt::ResList entries;
        std::optional<std::string> problem;
    };
    // The repeated path has another entry between its two uses, so comparing neighbours would not
    // find it. Paths that differ only in case are refused because they would be one file on a file
    // system that ignores case. The message names both spellings in the order of the list.
    const Case cases[] = {
        {"distinct paths, one content under two of them", {entry("a/x.txt"), entry("a/y.txt")}, std::nullopt},
        {"a path named twice", {entry("a/x.txt"), entry("b.txt"), entry("a/x.txt")}, "the path \"a/x.txt\" is named twice"},
        {"two paths that differ only in case", {entry("a/Settings.txt"), entry("a/settings.txt")},
         "the paths \"a/Settings.txt\" and \"a/settings.txt\" differ only in case"},
        {"a negative size", {entry("a/x.txt", -1)}, "the entry \"a/x.txt\" has a negative size"},
        {"an empty path", {entry("")}, "an entry has an empty path"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Compares the optional as a whole, so an unexpected problem fails the accepted case and a
        // changed wording fails the others.
        EXPECT_EQ(TargetManifestCheck::StructureProblem(c.entries), c.problem);
    }
}

} // namespace
