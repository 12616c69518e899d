// Which manifest is current, by resource-use mode, package kind and the two
// manifests' versions, and how the current list is marked built-in.
#include "engine/core/Debug.h"
#include "engine/platform/JavaRuntime.h"
#include "framework/verupdate/VerUpdateCurInfoFetcher.h"
#include "framework/verupdate/VerUpdatePathUtility.h"
#include "framework/verupdate/VersionText.h"
#include "tests/unit/verupdate/VerUpdateFixture.h"

#include <optional>
#include <vector>

namespace {

using vela::BuiltInResType;
using vela::ResUseMode;

// The package holds a.txt and b.png; the stored version keeps a.txt, changes
// b.png, adds c.txt, and has d/x.png with the same content as the package's b.png.
const std::string kBuiltInEntries = "Txts/a.txt;3;aaa;1\nImages/b.png;4;bbb;2";
// Against the package, b.png differs in all three fields after its path, while d/x.png repeats all
// three of the package's b.png under another path.
const std::string kPersistentEntries = "Txts/a.txt;3;aaa;1\nImages/b.png;5;bb2;3\nTxts/c.txt;6;ccc;4\nd/x.png;4;bbb;2";
// The expected isBuiltIn of each line of kPersistentEntries, in the same order, so the two have to
// be changed together. The last one is true although the package has no d/x.png: the mark goes by
// content, not by path.
const std::vector<bool> kPersistentMarks = {true, false, false, true};

// Names the manifest a case expects to be chosen, and so selects the group of checks in the switch
// below.
enum class Current { None, BuiltIn, Persistent };

class CurVerInfoFetcherTest : public vela::test::VerUpdateTest {};

// Each row is run like a test of its own, with SetUp, configuration, manifests, a new fetcher and
// TearDown. The test framework calls SetUp and TearDown around the whole loop as well, so both
// have to bear repeated calls. A failing ASSERT leaves the function at once and skips the
// remaining rows.
TEST_F(CurVerInfoFetcherTest, ChoiceTable) {
    struct Case {
        const char* name;
        ResUseMode mode;
        BuiltInResType type;
        std::optional<std::string> builtIn;    // the package manifest's resVersion; none: no file
        std::optional<std::string> persistent; // the stored manifest's resVersion; none: no file
        // On Android the package manifest is read through the Java plug-in, so some choices are
        // repeated for the desktop player, where the outcome must be the same.
        engine::RuntimePlatform platform;
        Current current;
        const char* curNonNullResVersion;
    };
    const auto A = engine::RuntimePlatform::Android;
    const auto L = engine::RuntimePlatform::LinuxPlayer;
    const auto Allow = ResUseMode::AllowHotUpdate;
    const auto Only = ResUseMode::OnlyBuiltIn;
    const auto V = BuiltInResType::Versioned;
    const auto NoV = BuiltInResType::NoVersion;
    // The package wins only when it is strictly newer. Parts are compared as numbers: 1.0.9
    // against 1.0.10 goes to the stored manifest, as 10 is more than 9, where a comparison of text
    // would pick the package. When all common parts are equal the longer version wins, so 1.0.0
    // beats 1.0. Rows whose mode or package kind rules a manifest out still give it the higher
    // version, so reading it by mistake would change the result.
    const Case cases[] = {
        {"equal versions: the stored one wins the tie", Allow, V, "1.0.5", "1.0.5", A, Current::Persistent, "1.0.5"},
        {"equal versions on the desktop player", Allow, V, "1.0.5", "1.0.5", L, Current::Persistent, "1.0.5"},
        {"reinstalled with newer resources", Allow, V, "1.0.6", "1.0.5", A, Current::BuiltIn, "1.0.6"},
        {"numeric, not textual, order", Allow, V, "1.0.9", "1.0.10", A, Current::Persistent, "1.0.10"},
        {"a longer version is newer", Allow, V, "1.0", "1.0.0", A, Current::Persistent, "1.0.0"},
        {"only the package manifest", Allow, V, "1.0.5", std::nullopt, A, Current::BuiltIn, "1.0.5"},
        {"only the package manifest, desktop", Allow, V, "1.0.5", std::nullopt, L, Current::BuiltIn, "1.0.5"},
        {"no manifest at all", Allow, V, std::nullopt, std::nullopt, A, Current::None, "1.0.0.0"},
        {"unversioned package: its manifest is never read", Allow, NoV, "1.0.9", "1.0.5", A, Current::Persistent, "1.0.5"},
        {"empty package", Allow, BuiltInResType::Empty, std::nullopt, "1.0.5", A, Current::Persistent, "1.0.5"},
        {"only built-in: the stored manifest is never read", Only, V, "1.0.5", "1.0.9", A, Current::BuiltIn, "1.0.5"},
        {"only built-in, unversioned package", Only, NoV, "1.0.5", "1.0.9", A, Current::None, "1.0.0.0"},
        {"editor assets read nothing", ResUseMode::EditorAsset, V, "1.0.5", "1.0.9", A, Current::None, "1.0.0.0"},
        {"a damaged stored version falls back to the package", Allow, V, "1.0.5", "1.0.x", A, Current::BuiltIn, "1.0.5"},
        {"an empty stored version falls back to the package", Allow, V, "1.0.5", "", A, Current::BuiltIn, "1.0.5"},
        {"a damaged stored version with nothing else", Allow, NoV, std::nullopt, "7", A, Current::None, "1.0.0.0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Rows without a file rely on this: a manifest written for the row before must not be
        // found again.
        SetUp();
        engine::Application::SetPlatform(c.platform);
        auto config = vela::AppConfig::Instance();
        config->resUseMode = c.mode;
        config->builtInResType = c.type;
        if (c.builtIn) WriteBuiltInManifest(ManifestText(*c.builtIn, kBuiltInEntries));
        if (c.persistent) WritePersistentManifest(ManifestText(*c.persistent, kPersistentEntries));

        // Started before the fetcher exists, so the capture misses nothing it logs, and separate
        // for each row, so a warning cannot be credited to the wrong one.
        engine::LogCapture log;
        vela::VerUpdateCurInfoFetcher fetcher;
        vela::CurVerInfo info = fetcher.Fetch();
        EXPECT_EQ(info.curAppVersion, "1.0.0");
        EXPECT_EQ(info.curNonNullResVersion(), c.curNonNullResVersion);
        auto summary = fetcher.GetCurVersionedResSummary();
        auto list = fetcher.GetCurVersionedResList();
        switch (c.current) {
        // With nothing current, all three ways of asking have to agree: no version, no summary and
        // no list.
        case Current::None:
            EXPECT_FALSE(info.curResVersion.has_value());
            EXPECT_EQ(summary, nullptr);
            EXPECT_EQ(list, nullptr);
            break;
        case Current::BuiltIn:
            // Fatal, because the checks after it dereference the list.
            ASSERT_NE(list, nullptr);
            EXPECT_EQ(info.curResVersion, *c.builtIn);
            EXPECT_EQ(summary->resVersion(), *c.builtIn);
            ASSERT_EQ(list->size(), 2u);
            // When the package's manifest is the current one, its own entries are built-in without
            // exception.
            for (auto& res : *list) EXPECT_TRUE(res->isBuiltIn()) << res->filePath();
            break;
        case Current::Persistent: {
            ASSERT_NE(list, nullptr);
            EXPECT_EQ(info.curResVersion, *c.persistent);
            ASSERT_EQ(list->size(), 4u);
            // Entries can be marked only by comparing them with the package's manifest, which is
            // read just for a versioned package that has one. In the rows with an unversioned or
            // an empty package, not even a.txt may be marked, although its content is the same.
            const bool packageRead = c.type == V && c.builtIn;
            for (size_t i = 0; i < list->size(); ++i) {
                SCOPED_TRACE((*list)[i]->filePath());
                EXPECT_EQ((*list)[i]->isBuiltIn(), packageRead && kPersistentMarks[i]);
            }
            break;
        }
        }
        // The stored manifest is read only in AllowHotUpdate mode, so only there can a bad version
        // such as 1.0.x be noticed. The comparison works both ways: rows with a good stored
        // version, or with none, must not produce the warning.
        const bool damaged = c.persistent && !vela::VersionText::IsValid(*c.persistent) && c.mode == Allow;
        EXPECT_EQ(log.Contains(engine::LogType::Warning, vela::VerUpdatePathUtility::persistentVersionedResManifestPath()),
                  damaged)
            << "a stored manifest that is treated as absent is named in a warning";
        TearDown();
    }
}

TEST_F(CurVerInfoFetcherTest, AnUnreadableStoredManifestFallsBackToThePackage) {
    WriteBuiltInManifest(ManifestText("1.0.5", kBuiltInEntries));
    // The version is valid and newer than the package's, so only the size that is no number can
    // turn the choice. One bad entry makes the whole stored manifest count as absent; it is not
    // loaded without that entry.
    WritePersistentManifest(ManifestText("1.0.9", "Txts/a.txt;not-a-size;aaa;1"));
    engine::LogCapture log;
    vela::VerUpdateCurInfoFetcher fetcher;
    EXPECT_EQ(fetcher.Fetch().curResVersion, "1.0.5");
    EXPECT_TRUE(log.Contains(engine::LogType::Warning, vela::VerUpdatePathUtility::persistentVersionedResManifestPath()));
}

TEST_F(CurVerInfoFetcherTest, FetchAgainSeesTheManifestAnUpdateStored) {
    WriteBuiltInManifest(ManifestText("1.0.5", kBuiltInEntries));
    // The same fetcher serves both calls, so a result kept from the first Fetch would show up as
    // 1.0.5 in the second.
    vela::VerUpdateCurInfoFetcher fetcher;
    EXPECT_EQ(fetcher.Fetch().curResVersion, "1.0.5");
    WritePersistentManifest(ManifestText("1.0.6", kPersistentEntries));
    EXPECT_EQ(fetcher.Fetch().curResVersion, "1.0.6");
    auto list = fetcher.GetCurVersionedResList();
    ASSERT_NE(list, nullptr);
    // Four entries are those of the stored manifest; a list left over from the first fetch would
    // have the package's two.
    EXPECT_EQ(list->size(), 4u);
    EXPECT_EQ(list, fetcher.GetCurVersionedResList()) << "the manifest's own list, not a copy";
}

TEST_F(CurVerInfoFetcherTest, LogsWhereItLookedAndWhatItFound) {
    WriteBuiltInManifest(ManifestText("1.0.5", kBuiltInEntries));
    // Drops calls recorded earlier, so that the two counted below belong to this fetch.
    engine::JavaRuntime::ClearCalls();
    engine::LogCapture log;
    vela::VerUpdateCurInfoFetcher fetcher;
    fetcher.Fetch();
    auto lines = log.Messages(engine::LogType::Log);
    // The whole log is compared, in order: the package's path and the answer, then the stored
    // manifest's path and the answer. Any further line logged at this level during Fetch fails the
    // test.
    const std::vector<std::string> expected = {
        "builtInVersionedResManifestPath: MyRes/VersionedResManifest.txt",
        "AndroidUtil.ExistsFile: True",
        "persistentVersionedResManifestPath: " + vela::VerUpdatePathUtility::persistentVersionedResManifestPath(),
        "File.Exists: False",
    };
    EXPECT_EQ(lines, expected);
    auto calls = engine::JavaRuntime::CallsOf("com.velaframewrok.MyAsset");
    ASSERT_EQ(calls.size(), 2u) << "the package manifest is read through the plug-in on Android";
    // Existence is asked first, and the bytes are fetched only after a positive answer.
    EXPECT_EQ(calls[0].methodName, "ExistsFile");
    EXPECT_EQ(calls[1].methodName, "GetBytes");
}

TEST_F(CurVerInfoFetcherTest, ValuesOutsideTheEnumerationsAreNotSupported) {
    auto config = vela::AppConfig::Instance();
    config->resUseMode = static_cast<ResUseMode>(7);
    vela::VerUpdateCurInfoFetcher fetcher;
    EXPECT_THROW(fetcher.Fetch(), engine::NotSupportedException);
    // The mode is made valid again, and to one that depends on the package kind, so the second
    // exception can come only from builtInResType.
    config->resUseMode = ResUseMode::OnlyBuiltIn;
    config->builtInResType = static_cast<BuiltInResType>(9);
    EXPECT_THROW(fetcher.Fetch(), engine::NotSupportedException);
}

TEST_F(CurVerInfoFetcherTest, PathsAndAddresses) {
    using vela::Config;
    using vela::VerUpdatePathUtility;
    // The package's, the stored and the target manifest share one file name and are told apart by
    // their directory alone.
    EXPECT_EQ(VerUpdatePathUtility::builtInVersionedResManifestPath(), Config::builtInResDir() + "/VersionedResManifest.txt");
    EXPECT_EQ(VerUpdatePathUtility::persistentVersionedResManifestPath(), Config::hotUpdateResDir() + "/VersionedResManifest.txt");
    EXPECT_EQ(VerUpdatePathUtility::targetVersionedResManifestTxtPath(), Config::tempCacheResDir() + "/VersionedResManifest.txt");
    EXPECT_EQ(VerUpdatePathUtility::downloadListTxtPath(), Config::tempCacheResDir() + "/DownloadList.txt");
    EXPECT_EQ(VerUpdatePathUtility::copyListTxtPath(), Config::tempCacheResDir() + "/CopyList.txt");

    auto config = vela::AppConfig::Instance();
    config->resUpdateURL = "u";
    config->channel = "c";
    EXPECT_EQ(VerUpdatePathUtility::GetTargetVersionedResManifestTxtURL("abc"), "u/c/abc");
    EXPECT_EQ(VerUpdatePathUtility::GetResDownloadURL("0a1b.bundle"), "u/c/0a1b.bundle");
    // The slash at the end of the base is kept and another is added, which gives the double slash.
    // The space and the question mark go through as they are, so a caller that needs them escaped
    // has to do it beforehand.
    config->resUpdateURL = "http://cdn.test/res/";
    config->channel = "Google Play";
    EXPECT_EQ(VerUpdatePathUtility::GetResDownloadURL("a b?.txt"), "http://cdn.test/res//Google Play/a b?.txt")
        << "joined exactly as written: no escaping, no trimming";
}

} // namespace
