/*
 * Sets up a player whose bundles lie partly in the package and partly among downloaded files, and
 * loads assets through AssetManager and the Assets facade on top of it. A load goes from a load
 * path through the encrypted Asset2AB table to a bundle name and asset path, then through the
 * versioned map to a file, and ABManager brings in the dependencies. The manifest has to be
 * prepared before a load, and the shaders before FindShader can answer for bundled ones. The
 * remaining tests cover how long sprites, textures and atlases stay cached, the atlas requests of
 * the engine, and the path check for editor assets.
 */
#include "framework/assets/AssetManager.h"
#include "framework/assets/Assets.h"

#include "AssetLayerFixture.h"

#include "framework/core/AsciiCase.h"
#include "framework/core/SceneObjectPool.h"

#include "engine/assets/FontMaterialRegistry.h"
#include "engine/assets/SpriteAtlasManager.h"
#include "engine/assets/TextAsset.h"
#include "engine/core/Debug.h"
#include "engine/core/Engine.h"
#include "engine/core/Time.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "tests/support/SampleMedia.h"

#include <gtest/gtest.h>

namespace {

using vela::ABManager;
using vela::AssetManager;
using vela::Assets;
using vela::test::EncryptedText;
using Names = std::vector<std::string>;

// One more than the ten entries of the shared atlas cache, so loading them all pushes out exactly
// the first.
constexpr int kOtherAtlases = 11;

// A hot-update player: the manifest and shader bundles ship in the package,
// the others were downloaded; every file has its versioned name.
class AssetManagerTest : public vela::test::AssetLayerFixture {
protected:
    // The base class comes first because it sets the data paths. Bundles and raw files are then
    // collected together with their map entries, written to the package and the download
    // directory, and the finished map goes to AssetManager last. The strings "0001" to "0006" are
    // file names of this setup and must differ from one another.
    void SetUp() override {
        AssetLayerFixture::SetUp();
        AddAppConfig(vela::ResUseMode::AllowHotUpdate, vela::BuiltInResType::Versioned);

        // Both asset bundles depend on the shader bundle, so loading either one brings it in. The
        // manifest's path has no extension, so its file is plain "0001".
        AddBuiltIn("AssetBundles/AssetBundles", "0001", vela::test::ManifestBundleBytes({
            {"shaders/allshader.vbundle", {}},
            {"tmpassets/materials.vbundle", {"shaders/allshader.vbundle"}},
            {"ui/icons.vbundle", {"shaders/allshader.vbundle"}},
        }));
        // Holds two shaders, one variant collection that names both, and a text asset that must
        // not end up in the shader maps.
        AddBuiltIn("AssetBundles/shaders/allshader.vbundle", "0002", vela::test::BundleBytes("shaders/allshader.vbundle",
            [](engine::AssetBundleWriter& w) {
                w.AddShader("Assets/Shaders/A.shader", "Custom/A");
                w.AddShader("Assets/Shaders/B.shader", "Custom/B");
                w.AddShaderVariantCollection("Assets/Shaders/All.shadervariants",
                                             {{"Custom/A", {"FOG"}}, {"Custom/B", {}}});
                w.AddTextAsset("Assets/Shaders/readme.txt", vela::test::TextBytes("skipped"));
            }));
        // Title is listed in the table below and Outline is not, so finding both font materials
        // later shows that they were read from the whole bundle and not by the table.
        AddDownloaded("AssetBundles/tmpassets/materials.vbundle", "0003", vela::test::BundleBytes("tmpassets/materials.vbundle",
            [](engine::AssetBundleWriter& w) {
                w.AddMaterial("Assets/TMPAssets/Materials/Title.mat", "Custom/A");
                w.AddMaterial("Assets/TMPAssets/Materials/Outline.mat", "Custom/B");
            }));
        AddDownloaded("AssetBundles/ui/icons.vbundle", "0004", vela::test::BundleBytes("ui/icons.vbundle",
            [](engine::AssetBundleWriter& w) {
                w.AddSprite("Assets/GameRes/UI/Btn.png", vela::test::MakePng(4, 2));
                w.AddTexture("Assets/GameRes/UI/Bg.png", vela::test::MakePng(8, 8));
                w.AddMaterial("Assets/GameRes/Mats/Glow.mat", "Custom/B");
                w.AddObjectTemplate("Assets/GameRes/Prefabs/Panel.prefab", R"({"root": {"name": "Panel"}})");
                w.AddBehaviorTree("Assets/GameRes/AI/Guard.asset", R"({"root": {"children": [{}, {}]}})");
                w.AddSkeletonData("Assets/GameRes/Spine/Hero.json", R"({"animations": {"idle": {}, "run": {}}})");
                // 4410 samples give the length of 0.1 seconds that is checked later.
                w.AddAudioClip("Assets/GameRes/Audio/Click.wav", vela::test::MakeWav({}, 4410));
                w.AddSpriteAtlas("Assets/GameRes/Altases/Common.spriteatlas", "Common", {"Assets/GameRes/UI/Btn.png"});
                // These atlases share one sprite and differ in tag and path, which is enough to
                // tell them apart in the cache.
                for (int i = 0; i < kOtherAtlases; ++i) {
                    std::string tag = "Other" + std::to_string(i);
                    w.AddSpriteAtlas("Assets/GameRes/Altases/" + tag + ".spriteatlas", tag, {"Assets/GameRes/UI/Btn.png"});
                }
            }));

        // Each line has three fields separated by semicolons: load path, bundle name and asset
        // path in the bundle. Mats/Missing.mat is listed although its bundle has no such asset.
        // The spelling "Altases" has to be the same here, in the bundle's asset paths and in the
        // keys of the atlas caches, or an atlas isn't found.
        std::string table = "# loadPath;abName;assetPath\n"
                            "UI/Btn.png;ui/icons.vbundle;Assets/GameRes/UI/Btn.png\n"
                            "UI/Bg.png;ui/icons.vbundle;Assets/GameRes/UI/Bg.png\n"
                            "Mats/Glow.mat;ui/icons.vbundle;Assets/GameRes/Mats/Glow.mat\n"
                            "Mats/Missing.mat;ui/icons.vbundle;Assets/GameRes/Mats/Missing.mat\n"
                            "Prefabs/Panel.prefab;ui/icons.vbundle;Assets/GameRes/Prefabs/Panel.prefab\n"
                            "AI/Guard.asset;ui/icons.vbundle;Assets/GameRes/AI/Guard.asset\n"
                            "Spine/Hero.json;ui/icons.vbundle;Assets/GameRes/Spine/Hero.json\n"
                            "Audio/Click.wav;ui/icons.vbundle;Assets/GameRes/Audio/Click.wav\n"
                            "TMPAssets/Materials/Title.mat;tmpassets/materials.vbundle;Assets/TMPAssets/Materials/Title.mat\n"
                            "Altases/Common.spriteatlas;ui/icons.vbundle;Assets/GameRes/Altases/Common.spriteatlas\n";
        for (int i = 0; i < kOtherAtlases; ++i) {
            std::string tag = "Other" + std::to_string(i);
            table += "Altases/" + tag + ".spriteatlas;ui/icons.vbundle;Assets/GameRes/Altases/" + tag + ".spriteatlas\n";
        }
        // Raw files are stored encrypted, so the table passes through AES decryption before it is
        // parsed.
        AddDownloadedRaw("Txts/Asset2AB.txt", "0005.txt", EncryptedText(table));
        AddDownloadedRaw("Txts/Lang_CN.txt", "0006.txt", EncryptedText("标题;开始"));
        InstallPackage();
        // Downloaded files are held back until now and written to Config's hot-update directory,
        // apart from the package.
        for (auto& [name, bytes] : m_downloaded) AddHotFile(name, bytes);
        AssetManager::SetVersionedResMap(m_map);
    }

    // Adds a bundle to the package and maps its path to the versioned name plus the original
    // extension: "AssetBundles/shaders/allshader.vbundle" with "0002" is stored as
    // "MyRes/0002.vbundle". The flag true sends lookups to the built-in directory.
    void AddBuiltIn(const std::string& filePath, const std::string& versionedName, engine::Bytes bytes) {
        std::string name = versionedName + engine::Path::GetExtension(filePath);
        m_map[filePath] = {true, name};
        AddPackageFile("MyRes/" + name, std::move(bytes));
    }
    // Does the same for a downloaded file: the flag false sends lookups to the hot-update
    // directory, and the bytes wait in m_downloaded until SetUp writes them.
    void AddDownloaded(const std::string& filePath, const std::string& versionedName, engine::Bytes bytes) {
        std::string name = versionedName + engine::Path::GetExtension(filePath);
        m_map[filePath] = {false, name};
        m_downloaded[name] = std::move(bytes);
    }
    // Raw files are keyed by lower-case path, so "Txts/Asset2AB.txt" becomes
    // "RawFiles/txts/asset2ab.txt", whereas bundle keys keep their case. The stored name is passed
    // complete with its extension.
    void AddDownloadedRaw(const std::string& loadPath, const std::string& name, engine::Bytes bytes) {
        m_map["RawFiles/" + vela::AsciiToLower(loadPath)] = {false, name};
        m_downloaded[name] = std::move(bytes);
    }

    // From a logical path to a pair of the built-in flag and the stored file name.
    AssetManager::VersionedResMap m_map;
    // Stored file name to content, for the files that go to the hot-update directory.
    std::map<std::string, engine::Bytes> m_downloaded;
};

TEST_F(AssetManagerTest, PrepareABAssetsLoadsTheManifestShadersAndFontMaterials) {
    // This one call stands in for the separate steps that other tests take: manifest, shaders and
    // font materials.
    Assets::PrepareABAssets();
    ASSERT_NE(ABManager::manifest(), nullptr);

    const auto& shaders = AssetManager::shaderCache();
    // Two and not three or more: the readme in the shader bundle is left out.
    EXPECT_EQ(shaders.size(), 2u);
    ASSERT_TRUE(shaders.count("Custom/A"));
    EXPECT_EQ(AssetManager::FindShader("Custom/A"), shaders.at("Custom/A"));
    EXPECT_NE(AssetManager::FindShader("UI/Default"), nullptr) << "the engine's own shader";
    EXPECT_EQ(AssetManager::FindShader("Custom/None"), nullptr);

    ASSERT_EQ(AssetManager::svcCache().size(), 1u);
    // The variant collection is warmed up once, while the shaders are being prepared, so no caller
    // has to do it.
    EXPECT_EQ(AssetManager::svcCache().begin()->second->warmUpCount(), 1);

    for (const char* name : {"Title", "Outline"}) {
        SCOPED_TRACE(name);
        // Font materials are found by the hash of their name, so the registered hash has to be
        // that of "Title" and not of a path.
        auto material = engine::FontMaterialRegistry::Find(engine::FontMaterialRegistry::HashOf(name));
        ASSERT_NE(material, nullptr);
        EXPECT_EQ(material->name(), name);
    }
    EXPECT_EQ(ABManager::residentABDict().count("shaders/allshader.vbundle"), 1u);
}

TEST_F(AssetManagerTest, SecondPrepareAllShadersFailsAndKeepsTheMaps) {
    AssetManager::PrepareABManifest();
    AssetManager::PrepareAllShaders();
    // The second run meets shader names that are already in the map. It raises and leaves the two
    // entries as they were, so a caller must prepare shaders once per process.
    EXPECT_THROW(AssetManager::PrepareAllShaders(), engine::DuplicateKeyException);
    EXPECT_EQ(AssetManager::shaderCache().size(), 2u);
    AssetManager::ClearCaches();
    EXPECT_EQ(AssetManager::shaderCache().size(), 2u) << "the shader maps outlive ClearCaches";
}

TEST_F(AssetManagerTest, LoadsByTheAssetToBundleTable) {
    AssetManager::PrepareABManifest();
    auto sprite = AssetManager::LoadSprite("UI/Btn.png");
    ASSERT_NE(sprite, nullptr);
    // The sprite was made from a 4 by 2 image and the texture below from an 8 by 8 one, so the
    // sizes also tell that the right asset came back.
    EXPECT_EQ(sprite->size().x, 4);
    auto texture = AssetManager::LoadTexture("UI/Bg.png");
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->width(), 8);
    auto glow = AssetManager::LoadMaterial("Mats/Glow.mat");
    ASSERT_NE(glow, nullptr);
    EXPECT_EQ(glow->shaderName(), "Custom/B");
    // Takes the bare name; the table lists it as TMPAssets/Materials/Title.mat.
    ASSERT_NE(AssetManager::LoadFontMaterial("Title"), nullptr);
    EXPECT_EQ(AssetManager::LoadFontMaterial("Title")->name(), "Title");

    EXPECT_EQ(AssetManager::LoadMaterial("Mats/Missing.mat"), nullptr) << "listed, but not in its bundle";
    // The two kinds of miss differ: a path that the table lacks raises, while a listed path
    // without an asset in its bundle gives null. Callers have to check for null even for listed
    // paths.
    EXPECT_THROW(AssetManager::LoadMaterial("Mats/Unlisted.mat"), engine::KeyNotFoundException);
    // A sprite asked for as another type loads nothing.
    EXPECT_EQ(AssetManager::LoadAudioClip("UI/Btn.png"), nullptr);

    // The dependency came along, and the table is read once for the process.
    EXPECT_EQ(ABManager::residentABDict().count("shaders/allshader.vbundle"), 1u);
    // With its file gone, the table can't be read a second time, so the load below depends on the
    // copy in memory.
    engine::File::Delete(vela::Config::hotUpdateResDir() + "/0005.txt");
    AssetManager::ClearCaches();
    EXPECT_NE(AssetManager::LoadSprite("UI/Btn.png"), nullptr);
}

TEST_F(AssetManagerTest, ASceneObjectPoolByTemplatePathInstantiatesThroughTheFacade) {
    AssetManager::PrepareABManifest();
    using Object = std::shared_ptr<engine::GameObject>;
    std::vector<std::string> prepared;
    // Records the name of each object it is called for, so the number of calls can be compared
    // with the number of objects created.
    vela::SceneObjectPool::ObjectCallback onAfterCreate([&](Object& go) { prepared.push_back(go->name()); });
    vela::SceneObjectPool plain("Prefabs/Panel.prefab");
    // The same template path with an after-create callback; the other two callbacks are left
    // empty.
    vela::SceneObjectPool prepping("Prefabs/Panel.prefab", onAfterCreate, {}, {});
    for (vela::SceneObjectPool* pool : {&plain, &prepping}) {
        SCOPED_TRACE(pool == &plain ? "without after-create" : "with after-create");
        prepared.clear();
        // Trace for one pool: the first Get creates A, Release puts it back, the second Get hands
        // A out again, and the third finds the pool empty and creates another. That makes two
        // creations in four calls, hence the count of 2 below.
        Object a = pool->Get();
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(a->name(), "Panel(Clone)");
        pool->Release(a);
        EXPECT_EQ(pool->Get(), a);
        EXPECT_NE(pool->Get(), a);
        EXPECT_EQ(prepared.size(), pool == &plain ? 0u : 2u) << "once per new object";
    }
}

TEST_F(AssetManagerTest, FacadeInstantiatesAndReadsTexts) {
    AssetManager::PrepareABManifest();
    auto panel = Assets::InstSceneObject("Prefabs/Panel.prefab");
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->name(), "Panel(Clone)");
    // The first panel is still held, so a differing pointer means a second instance and not a
    // reused address.
    EXPECT_NE(Assets::InstSceneObject("Prefabs/Panel.prefab"), panel);

    auto tree = AssetManager::LoadBehaviorTree("AI/Guard.asset");
    ASSERT_NE(tree, nullptr);
    // The loaded tree is a shared asset. InstBehaviorTree must return a separate object with the
    // same nodes, so that running one instance leaves the asset and other instances alone.
    auto instance = Assets::InstBehaviorTree("AI/Guard.asset");
    ASSERT_NE(instance, nullptr);
    EXPECT_NE(instance, tree);
    EXPECT_EQ(instance->nodeCount(), tree->nodeCount());

    auto skeleton = AssetManager::LoadSkeletonData("Spine/Hero.json");
    ASSERT_NE(skeleton, nullptr);
    EXPECT_EQ(skeleton->animationNames(), (Names{"idle", "run"}));
    auto clip = AssetManager::LoadAudioClip("Audio/Click.wav");
    ASSERT_NE(clip, nullptr);
    EXPECT_DOUBLE_EQ(clip->length(), 0.1);

    // Reads a raw file and not a bundle: the path is lowered to find the map entry, and the
    // content is decrypted to the text stored in SetUp.
    EXPECT_EQ(Assets::GetString("Txts/Lang_CN.txt"), "标题;开始");

    // Fills the shader cache, which the loads above didn't need; without it FindShader would give
    // null for the Custom shaders. It also loads the manifest a second time, which replaces the
    // first.
    Assets::PrepareABAssets();
    auto material = Assets::CreaMaterial("Custom/A");
    EXPECT_EQ(material->shader(), AssetManager::FindShader("Custom/A"));
    Assets::SetShader(material, "Custom/B");
    EXPECT_EQ(material->shader(), AssetManager::FindShader("Custom/B"));
    EXPECT_EQ(material->shaderName(), "Custom/B");
}

TEST_F(AssetManagerTest, FacadePutsLoadedAssetsIntoComponents) {
    engine::Engine::Instance().UseManualClock();
    AssetManager::PrepareABManifest();
    auto canvas = engine::GameObject::Create("Canvas");
    canvas->AddComponent<engine::RectTransform>();
    canvas->AddComponent<engine::Canvas>();
    // Creates a child of the canvas with a RectTransform in place before the graphic component is
    // added.
    auto MakeUI = [&](const std::string& name) {
        auto go = engine::GameObject::Create(name);
        go->AddComponent<engine::RectTransform>()->SetParent(canvas->transform(), false);
        return go;
    };

    auto image = MakeUI("Image")->AddComponent<engine::Image>();
    Assets::SetImage(image, "UI/Btn.png");
    // Comparing pointers works because a sprite in use stays cached, so the second load returns
    // the very object that the image shows.
    EXPECT_EQ(image->sprite(), AssetManager::LoadSprite("UI/Btn.png"));
    auto raw = MakeUI("Raw")->AddComponent<engine::RawImage>();
    Assets::SetTextureImage(raw, "UI/Bg.png");
    EXPECT_EQ(raw->texture(), AssetManager::LoadTexture("UI/Bg.png"));

    auto graphic = MakeUI("Hero")->AddComponent<engine::SkeletonGraphic>();
    auto scene = engine::GameObject::Create("SceneHero")->AddComponent<engine::SkeletonAnimation>();
    Assets::SetUISkeleton(graphic, "Spine/Hero.json");
    Assets::SetSceneSkeleton(scene, "Spine/Hero.json");
    // The UI and the scene component are different classes, but both keep a SkeletonState, so one
    // loop checks the two.
    for (const engine::SkeletonState* state : {&graphic->state(), &scene->state()}) {
        ASSERT_NE(state->builtFrom(), nullptr) << "the state was built afresh from the new data";
        EXPECT_EQ(state->builtFrom()->name(), "Hero");
        EXPECT_TRUE(state->valid());
    }

    // A listed asset that its bundle lacks leaves the component empty.
    Assets::SetImage(image, "Mats/Missing.mat");
    // The failed load doesn't leave the previous sprite, Btn, in place: null is assigned over it.
    EXPECT_EQ(image->sprite(), nullptr);
}

TEST_F(AssetManagerTest, SpritesAndTexturesAreCachedWhileSomethingHoldsThem) {
    AssetManager::PrepareABManifest();
    auto sprite = AssetManager::LoadSprite("UI/Btn.png");
    auto texture = AssetManager::LoadTexture("UI/Bg.png");
    ABManager::ClearCaches(); // the bundle is gone; only the caches can answer now
    // Passes only if the sprite cache finds the object without its bundle; the local variables
    // keep both assets in use.
    EXPECT_EQ(AssetManager::LoadSprite("UI/Btn.png"), sprite);
    EXPECT_EQ(AssetManager::LoadTexture("UI/Bg.png"), texture);

    // Released and unloaded, a sprite is loaded again from its bundle.
    std::weak_ptr<engine::Sprite> weakSprite = sprite;
    // Gives up the test's last strong reference. The weak pointer then tells whether anything
    // else, such as a cache, still keeps the sprite.
    sprite.reset();
    // Clears the caches first and then asks the engine to collect and to unload unused assets. In
    // the other order the caches would still hold assets when the engine looks for unused ones.
    Assets::ClearCachesAndUnloadUnusedAssets();
    EXPECT_TRUE(weakSprite.expired());
    EXPECT_EQ(engine::Application::gcCollectCount(), 1);
    EXPECT_EQ(engine::Application::unloadUnusedAssetsCount(), 1);
    auto again = AssetManager::LoadSprite("UI/Btn.png");
    ASSERT_NE(again, nullptr);
    EXPECT_TRUE(again->IsAlive());
}

TEST_F(AssetManagerTest, CommonAtlasIsResidentOthersShareAMixedCacheOfTen) {
    AssetManager::PrepareABManifest();
    // Atlases are asked for by tag; the cache key is "Altases/" + tag + ".spriteatlas".
    auto common = AssetManager::LoadAtlas("Common");
    ASSERT_NE(common, nullptr);
    EXPECT_EQ(common->tag(), "Common");
    EXPECT_EQ(AssetManager::residentAtlasCache().count("Altases/Common.spriteatlas"), 1u);
    std::weak_ptr<engine::SpriteAtlas> weakCommon = common;
    common.reset();

    std::weak_ptr<engine::SpriteAtlas> first;
    // Each atlas pointer ends with its iteration, so only the caches and the bundle hold the
    // atlases. The eleventh load exceeds the ten places and evicts Other0, the oldest.
    for (int i = 0; i < kOtherAtlases; ++i) {
        auto atlas = AssetManager::LoadAtlas("Other" + std::to_string(i));
        ASSERT_NE(atlas, nullptr);
        if (i == 0) first = atlas;
    }
    EXPECT_EQ(AssetManager::atlasCache().lru().Count(), 10);
    EXPECT_FALSE(AssetManager::atlasCache().lru().ContainsKey("Altases/Other0.spriteatlas"));
    // Being pushed around in the shared cache never makes an atlas resident; Common is kept in a
    // map of its own.
    EXPECT_FALSE(AssetManager::residentAtlasCache().count("Altases/Other1.spriteatlas"));

    // Nobody held Other0 but its bundle: after the bundles and unused assets
    // go, it is gone, while the resident Common atlas stays.
    Assets::ClearCachesAndUnloadUnusedAssets();
    EXPECT_TRUE(first.expired());
    EXPECT_TRUE(weakCommon.expired()) << "ClearCaches empties the resident atlas map too";
    EXPECT_TRUE(AssetManager::residentAtlasCache().empty());
}

TEST_F(AssetManagerTest, ResidentAtlasSurvivesPressureUntilClearCaches) {
    AssetManager::PrepareABManifest();
    // Just a weak reference is kept, so if the atlas survives, it is the resident map that holds
    // it.
    std::weak_ptr<engine::SpriteAtlas> common = AssetManager::LoadAtlas("Common");
    for (int i = 0; i < kOtherAtlases; ++i) AssetManager::LoadAtlas("Other" + std::to_string(i));
    // This is ABManager's ClearCaches: it closes the bundles but leaves the atlas maps, unlike the
    // facade call in the test above, which empties them too.
    ABManager::ClearCaches();
    engine::Application::UnloadUnusedAssets();
    ASSERT_FALSE(common.expired());
    EXPECT_EQ(AssetManager::LoadAtlas("Common"), common.lock());
}

TEST_F(AssetManagerTest, EveryBundleLoadFailsInTheEditorAssetMode) {
    // Changes the mode of the live configuration after SetUp has installed a hot-update player, so
    // the files are all there and the mode alone makes the loads fail.
    vela::AppConfig::Instance()->resUseMode = vela::ResUseMode::EditorAsset;
    EXPECT_TRUE(AssetManager::IsEditorAssetUseMode());
    EXPECT_FALSE(AssetManager::IsHotUpdateResUseMode());
    EXPECT_THROW(AssetManager::PrepareABManifest(), engine::NotSupportedException);
    EXPECT_THROW(AssetManager::LoadSprite("UI/Btn.png"), engine::NotSupportedException);
    EXPECT_THROW(AssetManager::LoadAB("ui/icons.vbundle"), engine::NotSupportedException);
}

TEST_F(AssetManagerTest, VersionedPathsComeFromTheMap) {
    // The entry's flag chooses the directory: the manifest was added as built-in, the icons bundle
    // as downloaded.
    EXPECT_EQ(AssetManager::ShortABPath2FullVersionedPath("AssetBundles/AssetBundles"),
              vela::Config::builtInResDir() + "/0001");
    EXPECT_EQ(AssetManager::ShortABPath2FullVersionedPath("AssetBundles/ui/icons.vbundle"),
              vela::Config::hotUpdateResDir() + "/0004.vbundle");
    // Raw-file keys are lowered, but bundle paths are looked up as given, so a path that differs
    // in case has no entry and raises.
    EXPECT_THROW(AssetManager::ShortABPath2FullVersionedPath("AssetBundles/UI/Icons.vbundle"),
                 engine::KeyNotFoundException)
        << "bundle keys keep their case";
}

} // namespace

namespace {

TEST_F(AssetManagerTest, EngineAtlasRequestsAreAnsweredAndLogged) {
    engine::Engine::Instance().UseManualClock();
    // Moves the frame counter on, so the log lines checked below carry a real frame number. It is
    // read into frame before the request, and no frame runs in between.
    engine::Engine::Instance().RunFrames(3);
    AssetManager::PrepareABManifest(); // the first use hooks the binder up
    const std::string frame = std::to_string(engine::Time::frameCount());

    // Capturing starts after the manifest is prepared, so the list holds just the messages of the
    // request itself.
    engine::LogCapture log;
    auto atlas = engine::SpriteAtlasManager::RequestAtlas("Other3");
    ASSERT_NE(atlas, nullptr);
    EXPECT_EQ(atlas->tag(), "Other3");
    EXPECT_EQ(AssetManager::LoadAtlas("Other3"), atlas) << "the answer came from the atlas cache";
    // Requested comes before registered. The frame number is appended without a space, so at frame
    // 3 the first line would end in "Other33".
    EXPECT_EQ(log.Messages(engine::LogType::Log),
              (Names{"### atlasRequested: Other3" + frame, "### atlasRegistered: Other3 (SpriteAtlas)" + frame}));
}

// Uses no fixture, since the check needs no package, just a project directory with one file.
TEST(EditorAssetPathCase, ChecksTheCaseOfTheLastDirectoryAndFileName) {
    vela::test::TempDir dir;
    engine::Directory::CreateDirectory(dir.Sub("Project/Assets/GameRes/UI"));
    engine::File::WriteAllText(dir.Sub("Project/Assets/GameRes/UI/Btn.png"), "png");
    // The paths checked below start with "Assets/", which stands for this directory.
    AssetManager::SetEditorAssetsDir(dir.Sub("Project/Assets"));

    EXPECT_NO_THROW(AssetManager::AlertEditorAssetPathCase("Assets/GameRes/UI/Btn.png"));
    EXPECT_EQ(AssetManager::GetExactPath(dir.Sub("Project/Assets/GameRes/UI/Btn.png")),
              dir.Sub("Project/Assets/GameRes/UI/Btn.png"));
    // This file system keeps case, so a path of another case names no file.
    for (const char* path : {"Assets/GameRes/ui/Btn.png", "Assets/GameRes/UI/btn.png", "Assets/GameRes/UI/None.png"}) {
        SCOPED_TRACE(path);
        // Caught by hand instead of with EXPECT_THROW because the message is examined too;
        // ADD_FAILURE is reached only if nothing was thrown.
        try {
            AssetManager::AlertEditorAssetPathCase(path);
            ADD_FAILURE() << "no error";
        } catch (const engine::FileNotFoundException& e) {
            // rfind with position 0 can match only at the start of the string, so this asks
            // whether the message begins with the prefix and lets any text, such as a path,
            // follow.
            EXPECT_EQ(std::string(e.what()).rfind("文件未找到：", 0), 0u) << e.what();
        }
    }
}

} // namespace
