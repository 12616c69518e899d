/*
 * Writes small generated bundles and a manifest of their dependencies into a package, then loads
 * them through ABManager's static interface. The tests compare three views of the outcome: the
 * engine's list of open bundles, the least-recently-used cache, and the map of resident bundles
 * that the cache leaves alone. They fix the order of loading, when a bundle is evicted or
 * unloaded, what happens to assets already taken from it, and what remains after a failure. A
 * manifest must be loaded before any bundle can be, so Install ends by preparing it.
 */
#include "framework/assets/ABManager.h"
#include "framework/assets/AssetManager.h"

#include "AssetLayerFixture.h"

#include "engine/assets/TextAsset.h"
#include "engine/core/Debug.h"

#include <gtest/gtest.h>

namespace {

using vela::ABManager;
using vela::AssetManager;
using vela::Config;
using Deps = engine::AssetBundleManifest::BundleDependencies;
using Names = std::vector<std::string>;

const std::string kShaderAB = "shaders/allshader.vbundle";

// Bundles read from the package by their plain names (OnlyBuiltIn, NoVersion),
// so AssetManager::LoadAB finds a dependency's file by its name.
class ABManagerTest : public vela::test::AssetLayerFixture {
protected:
    // The order matters: the record and the files are only collected until InstallPackage writes
    // them out, and PrepareABManifest then reads the manifest bundle from disk. A dependency named
    // in bundles needs an entry of its own, or it has no file.
    void Install(const std::vector<Deps>& bundles) {
        AddAppConfig(vela::ResUseMode::OnlyBuiltIn, vela::BuiltInResType::NoVersion);
        AddPackageFile("MyRes/AssetBundles/AssetBundles", vela::test::ManifestBundleBytes(bundles));
        for (const Deps& b : bundles) AddPackageFile("MyRes/AssetBundles/" + b.bundle, vela::test::BundleBytes(b.bundle));
        InstallPackage();
        AssetManager::PrepareABManifest();
    }

    static std::string PathOf(const std::string& abName) {
        return Config::builtInResDir() + "/AssetBundles/" + abName;
    }

    // Asks the engine and not ABManager, so bundles that ABManager has lost track of would show up
    // too. The manifest's own bundle, "AssetBundles", is in the list while it is open.
    static Names LoadedBundleNames() {
        Names names;
        for (auto& b : engine::AssetBundle::GetAllLoadedAssetBundles()) names.push_back(b->name());
        return names;
    }

    // The path matches the single text asset that BundleBytes writes when it is given no fill
    // function.
    static std::shared_ptr<engine::TextAsset> TextOf(const ABManager::BundlePtr& bundle) {
        return bundle->LoadAsset<engine::TextAsset>("Assets/" + bundle->name() + ".txt");
    }
};

TEST_F(ABManagerTest, LoadsTheBundleFirstItsDependenciesNextAndRegistersItLast) {
    Install({{"x.vbundle", {"a.vbundle", "b.vbundle"}}, {"a.vbundle", {}}, {"b.vbundle", {}}});

    auto x = ABManager::LoadAB(PathOf("x.vbundle"), "x.vbundle");
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(LoadedBundleNames(), (Names{"AssetBundles", "x.vbundle", "a.vbundle", "b.vbundle"}))
        << "the bundle file is opened before its dependencies";
    // Keys run from the most recently used to the oldest: A was put in first, then B, then X. The
    // bundle asked for is thus the last of its group to be evicted.
    EXPECT_EQ(ABManager::abCache().GetKeyListCopy(), (Names{"x.vbundle", "b.vbundle", "a.vbundle"}));

    // Loaded again, nothing is read from disk; the lookups refresh X, then A, then B.
    engine::Directory::Delete(Config::builtInResDir() + "/AssetBundles", true);
    EXPECT_EQ(ABManager::LoadAB(PathOf("x.vbundle"), "x.vbundle"), x);
    EXPECT_EQ(ABManager::abCache().GetKeyListCopy(), (Names{"b.vbundle", "a.vbundle", "x.vbundle"}));
}

TEST_F(ABManagerTest, CacheLimitGrowsToFitABundleAndAllItsDependencies) {
    std::vector<Deps> bundles;
    Names deps;
    // With the bundle itself this makes 601 entries, which must exceed kABCacheCount for the limit
    // to have to grow.
    for (int i = 0; i < 600; ++i) {
        deps.push_back("dep" + std::to_string(i) + ".vbundle");
        bundles.push_back({deps.back(), {}});
    }
    bundles.push_back({"big.vbundle", deps});
    bundles.push_back({"small.vbundle", {"dep0.vbundle"}});
    Install(bundles);
    ASSERT_EQ(ABManager::abCache().LimitCount(), ABManager::kABCacheCount);

    ABManager::LoadAB(PathOf("big.vbundle"), "big.vbundle");
    EXPECT_EQ(ABManager::abCache().LimitCount(), 601);
    EXPECT_EQ(ABManager::abCache().Count(), 601) << "nothing was evicted";
    // As the dependency listed first, dep0 would be the first to go if the limit were raised too
    // late.
    EXPECT_TRUE(ABManager::abCache().ContainsKey("dep0.vbundle"));

    // Needs two entries, small and the cached dep0, so the limit has no reason to change; small is
    // a new key in a full cache and pushes another out.
    ABManager::LoadAB(PathOf("small.vbundle"), "small.vbundle");
    EXPECT_EQ(ABManager::abCache().LimitCount(), 601) << "the limit is never lowered";
    EXPECT_EQ(ABManager::abCache().Count(), 601) << "the 602nd bundle evicted one";
}

TEST_F(ABManagerTest, EvictedBundleIsUnloadedAndItsTakenAssetsStayUsable) {
    std::vector<Deps> bundles;
    // The bound is inclusive, so there is one bundle more than the cache holds: b0 to
    // b(kABCacheCount).
    for (int i = 0; i <= ABManager::kABCacheCount; ++i) bundles.push_back({"b" + std::to_string(i) + ".vbundle", {}});
    Install(bundles);

    auto first = ABManager::LoadAB(PathOf("b0.vbundle"), "b0.vbundle");
    auto taken = TextOf(first);
    ASSERT_NE(taken, nullptr);
    // Starts at 1 because b0 is in already; after the loop the cache is exactly full and b0 is its
    // oldest entry.
    for (int i = 1; i < ABManager::kABCacheCount; ++i) {
        std::string name = "b" + std::to_string(i) + ".vbundle";
        ABManager::LoadAB(PathOf(name), name);
    }
    EXPECT_FALSE(first->isUnloaded()) << "500 bundles fit";

    std::string last = "b" + std::to_string(ABManager::kABCacheCount) + ".vbundle";
    ABManager::LoadAB(PathOf(last), last);
    EXPECT_TRUE(first->isUnloaded());
    EXPECT_FALSE(ABManager::abCache().ContainsKey("b0.vbundle"));
    EXPECT_EQ(ABManager::abCache().Count(), ABManager::kABCacheCount);
    // Eviction unloads the bundle but doesn't destroy the objects loaded from it, so code still
    // showing an asset isn't affected.
    EXPECT_TRUE(taken->IsAlive());
    EXPECT_EQ(taken->text(), "content of b0.vbundle");

    // Evicted and unloaded, it loads again from its file.
    auto again = ABManager::LoadAB(PathOf("b0.vbundle"), "b0.vbundle");
    // The test still holds the old bundle, so its address can't be reused and differing pointers
    // do mean a new object.
    EXPECT_NE(again, first);
    EXPECT_FALSE(again->isUnloaded());
}

TEST_F(ABManagerTest, ShaderBundleIsResidentAcrossClearCachesUntilResidentABs) {
    Install({{"ui.vbundle", {kShaderAB}}, {kShaderAB, {}}});
    EXPECT_EQ(ABManager::residentABNames(), Names{kShaderAB});

    auto ui = ABManager::LoadAB(PathOf("ui.vbundle"), "ui.vbundle");
    ASSERT_EQ(ABManager::residentABDict().count(kShaderAB), 1u);
    auto shader = ABManager::residentABDict().at(kShaderAB);
    EXPECT_EQ(ABManager::abCache().GetKeyListCopy(), Names{"ui.vbundle"}) << "resident bundles stay out of the cache";

    // Empties the cache and unloads its bundles but passes over the resident map, so the shader
    // bundle stays open and the next LoadAB returns the same object.
    ABManager::ClearCaches();
    EXPECT_TRUE(ui->isUnloaded());
    EXPECT_EQ(ABManager::abCache().Count(), 0);
    EXPECT_FALSE(shader->isUnloaded());
    EXPECT_EQ(ABManager::LoadAB(PathOf(kShaderAB), kShaderAB), shader);

    // Unloads the resident bundles and empties their map; residentABNames is what makes the shader
    // bundle resident again at its next load.
    ABManager::ResidentABs();
    EXPECT_TRUE(shader->isUnloaded());
    EXPECT_TRUE(ABManager::residentABDict().empty());

    // A bundle that depends on it brings it back once.
    ABManager::LoadAB(PathOf("ui.vbundle"), "ui.vbundle");
    // The second call finds both bundles loaded. A second open of the shader bundle would show in
    // the engine's list as a count of 2.
    ABManager::LoadAB(PathOf("ui.vbundle"), "ui.vbundle");
    ASSERT_EQ(ABManager::residentABDict().size(), 1u);
    EXPECT_NE(ABManager::residentABDict().at(kShaderAB), shader);
    Names loaded = LoadedBundleNames();
    EXPECT_EQ(std::count(loaded.begin(), loaded.end(), kShaderAB), 1);
}

TEST_F(ABManagerTest, UnloadAllABsForgetsEverythingAndKeepsOrDestroysTakenAssets) {
    Install({{"x.vbundle", {kShaderAB}}, {kShaderAB, {}}});
    // With false, assets taken from a bundle outlive it; with true, they are destroyed with it.
    for (bool unloadAllObjects : {false, true}) {
        SCOPED_TRACE(unloadAllObjects ? "with objects" : "without objects");
        if (!ABManager::manifest()) AssetManager::PrepareABManifest(); // after the first round
        auto x = ABManager::LoadAB(PathOf("x.vbundle"), "x.vbundle");
        auto taken = TextOf(x);
        // Holding the pointer keeps the C++ object, so IsAlive can still be asked after the engine
        // has destroyed the asset.
        auto manifest = ABManager::manifest();

        ABManager::UnloadAllABs(unloadAllObjects);
        EXPECT_TRUE(LoadedBundleNames().empty());
        EXPECT_EQ(ABManager::abCache().Count(), 0);
        EXPECT_TRUE(ABManager::residentABDict().empty());
        EXPECT_EQ(ABManager::manifest(), nullptr);
        EXPECT_FALSE(manifest->IsAlive()) << "the manifest goes with its bundle";
        EXPECT_EQ(taken->IsAlive(), !unloadAllObjects);
        // UnloadAllABs drops the manifest as well, so PrepareABManifest has to run again before
        // the next load.
        EXPECT_THROW(ABManager::LoadAB(PathOf("x.vbundle"), "x.vbundle"), engine::InvalidOperationException);
    }
}

TEST_F(ABManagerTest, BundleThatCannotBeOpenedRaisesAndIsNotCached) {
    Install({{"x.vbundle", {"a.vbundle"}}, {"a.vbundle", {}}});
    const std::string aPath = PathOf("a.vbundle");
    // Kept so that the file can be put back below and the same load tried again.
    engine::Bytes aBytes = engine::File::ReadAllBytes(aPath);
    engine::File::Delete(aPath);

    engine::LogCapture log;
    EXPECT_THROW(ABManager::LoadAB(PathOf("missing.vbundle"), "missing.vbundle"), engine::IOError);
    // X is opened before its dependency A, so when A fails X is already open and has to be closed
    // again.
    EXPECT_THROW(ABManager::LoadAB(PathOf("x.vbundle"), "x.vbundle"), engine::IOError) << "its dependency is missing";
    EXPECT_EQ(ABManager::abCache().Count(), 0);
    EXPECT_EQ(LoadedBundleNames(), Names{"AssetBundles"}) << "the half-loaded bundle was released";

    engine::File::WriteAllBytes(aPath, aBytes);
    // Succeeds once the file is back, so the failed attempt left nothing behind that blocks a
    // later one.
    EXPECT_NE(ABManager::LoadAB(PathOf("x.vbundle"), "x.vbundle"), nullptr);
    EXPECT_EQ(ABManager::abCache().GetKeyListCopy(), (Names{"x.vbundle", "a.vbundle"}));
}

TEST_F(ABManagerTest, DependencyCycleLoadsEachBundleOnce) {
    // Each of the two names the other. Following dependencies without noticing that P is already
    // being loaded would open it twice or not end; Q is registered first, then P, as in a load
    // without a cycle.
    Install({{"p.vbundle", {"q.vbundle"}}, {"q.vbundle", {"p.vbundle"}}});
    auto p = ABManager::LoadAB(PathOf("p.vbundle"), "p.vbundle");
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(ABManager::abCache().GetKeyListCopy(), (Names{"p.vbundle", "q.vbundle"}));
    EXPECT_EQ(LoadedBundleNames(), (Names{"AssetBundles", "p.vbundle", "q.vbundle"}));
}

TEST_F(ABManagerTest, LoadManifestAgainReplacesTheEarlierOne) {
    Install({{"x.vbundle", {}}});
    auto first = ABManager::manifest();
    AssetManager::PrepareABManifest();
    // The earlier manifest is still held here, so the new one can't have taken its address.
    EXPECT_NE(ABManager::manifest(), first);
    EXPECT_FALSE(first->IsAlive());
    EXPECT_EQ(ABManager::manifest()->GetAllAssetBundles(), Names{"x.vbundle"});
}

TEST_F(ABManagerTest, AFailedReloadKeepsTheEarlierManifest) {
    Install({{"x.vbundle", {}}});
    const auto earlier = ABManager::manifest();
    struct Case {
        const char* name;
        std::string path;
    };
    // The first path opens as a bundle but lacks the asset, the second doesn't open at all, so a
    // reload is stopped at two different stages. In both, the earlier manifest must not be retired
    // before the new one is ready.
    const Case cases[] = {
        {"a bundle without the manifest asset", PathOf("x.vbundle")},
        {"no file", PathOf("missing.vbundle")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_ANY_THROW(ABManager::LoadManifest(c.path, Config::kABManifestAssetName));
        EXPECT_EQ(ABManager::manifest(), earlier);
        ASSERT_TRUE(earlier->IsAlive());
        EXPECT_EQ(earlier->GetAllAssetBundles(), Names{"x.vbundle"});
    }
    EXPECT_NE(ABManager::LoadAB(PathOf("x.vbundle"), "x.vbundle"), nullptr) << "bundles still load by it";
    AssetManager::PrepareABManifest();
    EXPECT_NE(ABManager::manifest(), earlier);
    EXPECT_FALSE(earlier->IsAlive()) << "a successful reload retires the earlier manifest";
}

} // namespace
