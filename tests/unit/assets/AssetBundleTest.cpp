/*
 * Tests bundles from writing to unloading: the writer's output is loaded from a file or from
 * memory, its assets are looked up, and the bundle is then released in several ways. EveryKind
 * supplies the sample bundle that nearly all fixture tests share, so its names, sizes and counts
 * recur in their expectations. Loaded bundles form a process-wide set, which the fixture empties
 * after each test. Failures are checked through the captured log as well as the null result, and
 * the last test covers what the writer itself refuses.
 */
#include "engine/assets/AssetBundle.h"
#include "engine/assets/AssetBundleWriter.h"
#include "engine/assets/AudioClip.h"
#include "engine/assets/BehaviorTree.h"
#include "engine/assets/DataAsset.h"
#include "engine/assets/Material.h"
#include "engine/assets/ObjectTemplate.h"
#include "engine/assets/ShaderVariantCollection.h"
#include "engine/assets/SkeletonData.h"
#include "engine/assets/SpriteAtlas.h"
#include "engine/assets/TextAsset.h"
#include "engine/assets/ZipArchive.h"
#include "engine/core/Application.h"
#include "engine/core/Debug.h"
#include "engine/core/Errors.h"

#include "tests/support/SampleMedia.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>

namespace {

using engine::AssetBundle;
using engine::AssetBundleWriter;
using engine::Bytes;

Bytes TextBytes(const std::string& s) { return Bytes(s.begin(), s.end()); }

// A bundle with one asset of every kind.
AssetBundleWriter EveryKind(const std::string& bundleName = "ui/common.ab") {
    AssetBundleWriter w(bundleName);
    // The three escaped bytes are one UTF-8 character, so the round trip covers text beyond ASCII.
    w.AddTextAsset("Assets/Txts/Hello.txt", TextBytes("hello \xE4\xB8\xAD"));
    w.AddDataAsset("Assets/Data/Settings.asset", "Settings", {{"volume", 3}});
    w.AddObjectTemplate("Assets/Prefabs/Panel.prefab", R"({"root":{"name":"Panel"}})");
    w.AddTexture("Assets/Textures/Bg.png", vela::test::MakePng(64, 32));
    // The sprite covers only the left 20 pixels of a 40 pixel wide image, so a mix-up of sprite
    // and texture size is noticed.
    w.AddSprite("Assets/UI/Btn.png", vela::test::MakePng(40, 20), engine::Rect(0, 0, 20, 20), {0.5f, 0});
    w.AddSprite("Assets/UI/Icon.png", vela::test::MakePng(8, 8));
    // Added after its two sprites, since the writer refuses an atlas that names a sprite it does
    // not have.
    w.AddSpriteAtlas("Assets/UI/Common.spriteatlas", "Common", {"Assets/UI/Btn.png", "Assets/UI/Icon.png"});
    w.AddMaterial("Assets/Materials/Glow.mat", "Custom/Glow");
    w.AddShader("Assets/Shaders/Glow.shader", "Custom/Glow");
    w.AddShaderVariantCollection("Assets/Shaders/All.shadervariants",
                                 {{"Custom/Glow", {"A"}}, {"Custom/Glow", {"B"}}, {"UI/Default", {}}});
    // 11025 samples at a rate of 22050 last 0.5 seconds, the length expected after loading.
    w.AddAudioClip("Assets/Audio/Click.wav", vela::test::MakeWav({1, 2, 22050, 16}, 11025));
    w.AddSkeletonData("Assets/Skeletons/Hero.json", R"({"skeleton":{},"animations":{"idle":{}}})");
    w.AddBehaviorTree("Assets/AI/Guard.asset", R"({"root":{"type":"Selector","children":[{"type":"Patrol"}]}})");
    return w;
}

class AssetBundleTest : public ::testing::Test {
protected:
    // A bundle left loaded would make the next test's load of the same bundle fail and would upset
    // the counts of loaded bundles.
    void TearDown() override { AssetBundle::UnloadAllAssetBundles(true); }

    // Returns the full path for loading. Calls with the same file name overwrite each other, so
    // tests that need two bundles pass their own names.
    std::string Write(const AssetBundleWriter& w, const std::string& file = "common.ab") {
        std::string path = dir.Sub(file);
        w.WriteToFile(path);
        return path;
    }

    vela::test::TempDir dir;
    // Captures from the start of each test; a test that checks several failures clears it between
    // them.
    engine::LogCapture log;
};

TEST_F(AssetBundleTest, EveryKindRoundTripsThroughTheWriterAndReader) {
    auto bundle = AssetBundle::LoadFromFile(Write(EveryKind()));
    ASSERT_NE(bundle, nullptr) << ::testing::PrintToString(log.Messages());
    EXPECT_EQ(bundle->name(), "ui/common.ab");
    // A second, separately built writer gives the expected order, which is the order of the Add
    // calls.
    EXPECT_EQ(bundle->GetAllAssetNames(), EveryKind().assetNames()) << "bundle order";

    EXPECT_EQ(bundle->LoadAsset<engine::TextAsset>("Assets/Txts/Hello.txt")->text(), "hello \xE4\xB8\xAD");
    auto data = bundle->LoadAsset<engine::DataAsset>("Assets/Data/Settings.asset");
    EXPECT_EQ(data->recordType(), "Settings");
    EXPECT_EQ(data->data()["volume"], 3);
    EXPECT_EQ(bundle->LoadAsset<engine::ObjectTemplate>("Assets/Prefabs/Panel.prefab")->document()["root"]["name"], "Panel");

    auto bg = bundle->LoadAsset<engine::Texture2D>("Assets/Textures/Bg.png");
    // The name is the last part of the path without its extension: Assets/Textures/Bg.png gives
    // Bg.
    EXPECT_EQ(bg->name(), "Bg");
    EXPECT_EQ(bg->width(), 64);
    EXPECT_EQ(bg->height(), 32);

    auto btn = bundle->LoadAsset<engine::Sprite>("Assets/UI/Btn.png");
    EXPECT_EQ(btn->name(), "Btn");
    EXPECT_EQ(btn->rect(), engine::Rect(0, 0, 20, 20));
    EXPECT_EQ(btn->pivot(), engine::Vector2(0.5f, 0));
    EXPECT_EQ(btn->texture()->width(), 40);
    // One path answers for two types here. The pointers are compared, so the texture must be the
    // very object the sprite uses, not a second decoded copy.
    EXPECT_EQ(bundle->LoadAsset<engine::Texture2D>("Assets/UI/Btn.png"), btn->texture()) << "a sprite comes with its texture";
    // Added without a rectangle, so the sprite takes the whole 8 by 8 image.
    EXPECT_EQ(bundle->LoadAsset<engine::Sprite>("Assets/UI/Icon.png")->size(), engine::Vector2(8, 8));

    auto atlas = bundle->LoadAsset<engine::SpriteAtlas>("Assets/UI/Common.spriteatlas");
    EXPECT_EQ(atlas->tag(), "Common");
    ASSERT_EQ(atlas->spriteCount(), 2);
    // The atlas is asked by the sprite's short name, while the bundle needs the whole path.
    EXPECT_EQ(atlas->GetSprite("Btn"), btn) << "the atlas holds the bundle's own sprite objects";

    auto material = bundle->LoadAsset<engine::Material>("Assets/Materials/Glow.mat");
    EXPECT_EQ(material->name(), "Glow");
    EXPECT_EQ(material->shaderName(), "Custom/Glow");
    auto shader = bundle->LoadAsset<engine::Shader>("Assets/Shaders/Glow.shader");
    EXPECT_EQ(shader->name(), "Custom/Glow") << "a shader is named by its declared name";
    EXPECT_EQ(engine::Shader::Find("Custom/Glow"), shader);

    auto variants = bundle->LoadAsset<engine::ShaderVariantCollection>("Assets/Shaders/All.shadervariants");
    // Three entries were added, but two of them are keyword variants of Custom/Glow, which leaves
    // two shaders.
    EXPECT_EQ(variants->variantCount(), 3);
    EXPECT_EQ(variants->shaderCount(), 2);
    EXPECT_FALSE(variants->isWarmedUp());
    variants->WarmUp();
    EXPECT_EQ(variants->warmUpCount(), 1);

    EXPECT_DOUBLE_EQ(bundle->LoadAsset<engine::AudioClip>("Assets/Audio/Click.wav")->length(), 0.5);
    EXPECT_TRUE(bundle->LoadAsset<engine::SkeletonData>("Assets/Skeletons/Hero.json")->HasAnimation("idle"));
    // The Selector and its Patrol child make two nodes.
    EXPECT_EQ(bundle->LoadAsset<engine::BehaviorTree>("Assets/AI/Guard.asset")->nodeCount(), 2);
    EXPECT_TRUE(log.Messages(engine::LogType::Error).empty());
}

// Comparisons with first are by pointer, so they prove that a lookup finds the same object and not
// an equal one.
TEST_F(AssetBundleTest, LookupsByNameAndType) {
    auto bundle = AssetBundle::LoadFromMemory(EveryKind().ToBytes());
    ASSERT_NE(bundle, nullptr);
    auto first = bundle->LoadAsset<engine::Sprite>("Assets/UI/Btn.png");
    EXPECT_EQ(bundle->LoadAsset<engine::Sprite>("Assets/UI/Btn.png"), first) << "a second load gives the same object";
    EXPECT_EQ(bundle->LoadAsset<engine::Sprite>("assets/ui/BTN.png"), first) << "names ignore ASCII case";
    // The path holds both a sprite and its texture. Asking for the base type, which fits both,
    // must give the sprite.
    EXPECT_EQ(bundle->LoadAsset<engine::Asset>("Assets/UI/Btn.png"), first) << "the main object first";
    EXPECT_EQ(bundle->LoadAsset<engine::AudioClip>("Assets/UI/Btn.png"), nullptr) << "wrong type";
    EXPECT_EQ(bundle->LoadAsset<engine::Sprite>("Assets/UI/Missing.png"), nullptr) << "no such name";
    EXPECT_EQ(bundle->LoadAsset<engine::Sprite>("Btn"), nullptr) << "names are whole paths";
    EXPECT_TRUE(bundle->Contains("ASSETS/UI/Icon.png"));
    EXPECT_TRUE(log.Messages(engine::LogType::Error).empty()) << "not finding an asset is no error";
}

TEST_F(AssetBundleTest, TheFileIsAZipThatStandardToolsList) {
    std::string path = Write(EveryKind());
    auto zip = engine::detail::ZipReader::OpenFile(path);
    auto names = zip->EntryNames();
    ASSERT_FALSE(names.empty());
    // The index comes first and the assets follow in the order they were added; the next check
    // skips it for that reason.
    EXPECT_EQ(names.front(), "BundleIndex.json");
    EXPECT_EQ(std::vector<std::string>(names.begin() + 1, names.end()), EveryKind().assetNames());

    // The checks above need no outside tool and have already run, so skipping here gives up only
    // the comparison with unzip.
    if (std::system("command -v unzip >/dev/null 2>&1") != 0) GTEST_SKIP() << "unzip is not installed";
    // This form prints bare entry names, one per line, which is why the search below includes the
    // line end. The quotes keep a path with spaces in one piece.
    std::string command = "unzip -Z1 '" + path + "'";
    FILE* pipe = ::popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string listed;
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, pipe)) listed += buffer;
    // The output has been read to its end by now; pclose then waits for the command, and 0 means
    // that it succeeded.
    EXPECT_EQ(::pclose(pipe), 0);
    EXPECT_NE(listed.find("Assets/UI/Common.spriteatlas\n"), std::string::npos) << listed;
}

TEST_F(AssetBundleTest, EqualContentGivesEqualBytes) {
    // Two writers are filled separately, so a time stamp, a random value or an unstable order in
    // the output would make the bytes differ.
    EXPECT_EQ(EveryKind().ToBytes(), EveryKind().ToBytes());
}

TEST_F(AssetBundleTest, MissingOrDamagedFilesGiveNoBundleAndAnError) {
    const Bytes good = EveryKind().ToBytes();
    // Packs the entries into a well-formed archive, so the cases built with it fail because of the
    // index or its entries and not because of the zip.
    auto zipOf = [](std::vector<std::pair<std::string, std::string>> entries) {
        engine::detail::ZipWriter z;
        for (auto& [name, content] : entries) z.Add(name, TextBytes(content));
        return z.Finish();
    };
    // The central directory sits at the end of a zip, so the first half lacks it.
    Bytes truncated(good.begin(), good.begin() + static_cast<long>(good.size() / 2));
    Bytes flipped = good;
    // The closing record of a zip without a comment takes 22 bytes, so 30 from the end lands 8
    // bytes before it, in the last directory entry.
    flipped[flipped.size() - 30] ^= 0xFF; // inside the central directory
    // The cases go from broken archives to broken indexes to indexes that disagree with the
    // entries. Each later case keeps the rest valid: "unknown kind" does supply its entry "a", and
    // "a" with "A" counts as twice because names ignore case.
    struct Case { const char* what; Bytes bytes; } cases[] = {
        {"empty file", {}},
        {"not a zip", TextBytes("just some text, not an archive")},
        {"truncated", truncated},
        {"damaged directory", flipped},
        {"no index", zipOf({{"a.txt", "x"}})},
        {"index not JSON", zipOf({{"BundleIndex.json", "{nope"}})},
        {"unknown format", zipOf({{"BundleIndex.json", R"({"format":2,"bundle":"b","assets":[]})"}})},
        {"no bundle name", zipOf({{"BundleIndex.json", R"({"format":1,"assets":[]})"}})},
        {"unknown kind", zipOf({{"BundleIndex.json", R"({"format":1,"bundle":"b","assets":[{"name":"a","type":"Mesh"}]})"}, {"a", ""}})},
        {"asset without entry", zipOf({{"BundleIndex.json", R"({"format":1,"bundle":"b","assets":[{"name":"a","type":"TextAsset"}]})"}})},
        {"asset listed twice", zipOf({{"BundleIndex.json", R"({"format":1,"bundle":"b","assets":[{"name":"a","type":"TextAsset"},{"name":"A","type":"TextAsset"}]})"}, {"a", ""}, {"A", ""}})},
        {"name outside the bundle", zipOf({{"BundleIndex.json", R"({"format":1,"bundle":"b","assets":[{"name":"../a","type":"TextAsset"}]})"}, {"../a", ""}})},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Without this, the message of an earlier case, which names the same path, would satisfy
        // the check below.
        log.Clear();
        std::string path = dir.Sub("bad.ab");
        engine::File::WriteAllBytes(path, c.bytes);
        EXPECT_EQ(AssetBundle::LoadFromFile(path), nullptr);
        EXPECT_TRUE(log.Contains(engine::LogType::Error, "Failed to read data for the AssetBundle '" + path + "'"))
            << ::testing::PrintToString(log.Messages());
    }
    log.Clear();
    // A file that cannot be opened gets another message than one whose content is bad.
    EXPECT_EQ(AssetBundle::LoadFromFile(dir.Sub("absent.ab")), nullptr);
    EXPECT_TRUE(log.Contains(engine::LogType::Error, "Unable to open archive file: " + dir.Sub("absent.ab")));
    // None of the failed loads may leave a bundle registered.
    EXPECT_TRUE(AssetBundle::GetAllLoadedAssetBundles().empty());
}

TEST_F(AssetBundleTest, ADamagedAssetIsReportedWhenLoadedAndTheRestStillLoads) {
    // A stored (uncompressed) PNG entry with one byte changed fails its CRC.
    Bytes bytes = EveryKind().ToBytes();
    const Bytes png = vela::test::MakePng(64, 32);
    // The search finds the image only because it is stored uncompressed; the assertion below stops
    // the test if that ever changes, before the byte is touched.
    auto at = std::search(bytes.begin(), bytes.end(), png.begin(), png.end());
    ASSERT_NE(at, bytes.end());
    // The signature and header chunk of a PNG take 33 bytes, so byte 40 lies in the chunk after
    // them.
    at[40] ^= 0x55;
    auto bundle = AssetBundle::LoadFromMemory(bytes);
    // Loading the bundle does not check the content of each asset, so the damage shows only when
    // that asset is asked for.
    ASSERT_NE(bundle, nullptr);
    EXPECT_EQ(bundle->LoadAsset<engine::Texture2D>("Assets/Textures/Bg.png"), nullptr);
    EXPECT_TRUE(log.Contains(engine::LogType::Error, "Failed to load \"Assets/Textures/Bg.png\""));
    EXPECT_NE(bundle->LoadAsset<engine::Sprite>("Assets/UI/Btn.png"), nullptr);
}

TEST_F(AssetBundleTest, LoadingTheSameBundleTwiceIsRefusedWhileItIsLoaded) {
    std::string path = Write(EveryKind());
    auto first = AssetBundle::LoadFromFile(path);
    ASSERT_NE(first, nullptr);
    std::string copy = dir.Sub("copy.ab");
    // The copy has another path but the same content, which shows that a different path does not
    // make it a different bundle.
    engine::File::Copy(path, copy, true);
    for (const std::string& p : {path, copy}) {
        SCOPED_TRACE(p);
        log.Clear();
        EXPECT_EQ(AssetBundle::LoadFromFile(p), nullptr);
        EXPECT_TRUE(log.Contains(engine::LogType::Error, "because another AssetBundle with the same files is already loaded"));
    }
    // This one holds the same assets under another bundle name and loads while first is still
    // loaded, so sharing asset names is no obstacle.
    EXPECT_NE(AssetBundle::LoadFromFile(Write(EveryKind("ui/other.ab"), "other.ab")), nullptr) << "another bundle loads";
    // Even an unload that keeps the objects frees the bundle to be loaded again.
    first->Unload(false);
    EXPECT_NE(AssetBundle::LoadFromFile(path), nullptr) << "once unloaded it can be loaded again";
}

TEST_F(AssetBundleTest, UnloadWithoutObjectsKeepsTheAssetsAlreadyTaken) {
    auto bundle = AssetBundle::LoadFromFile(Write(EveryKind()));
    // Only the atlas is taken, yet its sprite and that sprite's texture must outlive the bundle
    // too.
    auto atlas = bundle->LoadAsset<engine::SpriteAtlas>("Assets/UI/Common.spriteatlas");
    auto text = bundle->LoadAsset<engine::TextAsset>("Assets/Txts/Hello.txt");
    bundle->Unload(false);
    EXPECT_TRUE(bundle->isUnloaded());
    EXPECT_FALSE(bundle->IsAlive());
    EXPECT_TRUE(AssetBundle::GetAllLoadedAssetBundles().empty());
    ASSERT_TRUE(engine::IsAlive(atlas));
    EXPECT_TRUE(engine::IsAlive(atlas->GetSprite("Btn")));
    EXPECT_EQ(atlas->GetSprite("Btn")->texture()->width(), 40);
    EXPECT_EQ(text->text(), "hello \xE4\xB8\xAD");

    // The variable still points to the bundle object, but a load from it now gives null and logs
    // an error.
    EXPECT_EQ(bundle->LoadAsset<engine::TextAsset>("Assets/Txts/Hello.txt"), nullptr);
    EXPECT_TRUE(log.Contains(engine::LogType::Error, "has been unloaded"));
    bundle->Unload(true); // a second unload changes nothing
    // The earlier Unload(false) has already let the text go, so unloading with true afterwards
    // must not destroy it.
    EXPECT_TRUE(engine::IsAlive(text));
}

TEST_F(AssetBundleTest, UnloadWithObjectsDestroysEverythingLoadedFromIt) {
    auto bundle = AssetBundle::LoadFromFile(Write(EveryKind()));
    auto sprite = bundle->LoadAsset<engine::Sprite>("Assets/UI/Btn.png");
    // The texture was reached through the sprite and never asked for by itself, and it is
    // destroyed all the same.
    auto texture = sprite->texture();
    bundle->Unload(true);
    EXPECT_FALSE(sprite->IsAlive());
    EXPECT_FALSE(texture->IsAlive());
}

TEST_F(AssetBundleTest, UnloadAllUnloadsEveryBundle) {
    auto a = AssetBundle::LoadFromFile(Write(EveryKind("a.ab"), "a.ab"));
    auto b = AssetBundle::LoadFromFile(Write(EveryKind("b.ab"), "b.ab"));
    auto fromA = a->LoadAsset<engine::TextAsset>("Assets/Txts/Hello.txt");
    auto fromB = b->LoadAsset<engine::TextAsset>("Assets/Txts/Hello.txt");
    // The exact count relies on earlier tests having unloaded their bundles, as TearDown does.
    EXPECT_EQ(AssetBundle::GetAllLoadedAssetBundles().size(), 2u);
    // Passing false keeps the taken assets alive, as it does for a single bundle.
    AssetBundle::UnloadAllAssetBundles(false);
    EXPECT_TRUE(AssetBundle::GetAllLoadedAssetBundles().empty());
    EXPECT_TRUE(a->isUnloaded() && b->isUnloaded());
    EXPECT_TRUE(fromA->IsAlive() && fromB->IsAlive());
}

TEST_F(AssetBundleTest, UnloadUnusedAssetsReleasesWhatNothingHolds) {
    auto bundle = AssetBundle::LoadFromFile(Write(EveryKind()));
    auto held = bundle->LoadAsset<engine::SpriteAtlas>("Assets/UI/Common.spriteatlas");
    // A weak pointer keeps the test from holding the asset itself, so the bundle's own reference
    // is the only one that can keep it alive.
    std::weak_ptr<engine::TextAsset> dropped = bundle->LoadAsset<engine::TextAsset>("Assets/Txts/Hello.txt");
    // Icon.png is one of the atlas's two sprites, so held keeps it in use although nothing here
    // holds it directly.
    std::weak_ptr<engine::Sprite> throughAtlas = bundle->LoadAsset<engine::Sprite>("Assets/UI/Icon.png");
    ASSERT_FALSE(dropped.expired()) << "the bundle keeps what it loaded";

    engine::Application::UnloadUnusedAssets();
    EXPECT_TRUE(dropped.expired());
    EXPECT_FALSE(throughAtlas.expired()) << "held through the atlas";
    // Equal pointers show that the cleanup did not drop an asset still in use and load a second
    // copy of it.
    EXPECT_EQ(bundle->LoadAsset<engine::SpriteAtlas>("Assets/UI/Common.spriteatlas"), held) << "still the same object";
    EXPECT_EQ(bundle->LoadAsset<engine::Sprite>("Assets/UI/Icon.png"), throughAtlas.lock());
    EXPECT_NE(bundle->LoadAsset<engine::TextAsset>("Assets/Txts/Hello.txt"), nullptr) << "loads afresh";

    // This was the test's only strong reference to the atlas. Once the atlas goes, nothing holds
    // the icon either, and one cleanup releases both.
    held.reset();
    engine::Application::UnloadUnusedAssets();
    EXPECT_TRUE(throughAtlas.expired());
}

TEST_F(AssetBundleTest, ADestroyedAssetLoadsAfresh) {
    auto bundle = AssetBundle::LoadFromMemory(EveryKind().ToBytes());
    auto first = bundle->LoadAsset<engine::Material>("Assets/Materials/Glow.mat");
    // Destroying marks the object dead but does not free it, since first still points to it. The
    // new object therefore cannot have the same address, which makes the comparison below
    // reliable.
    engine::Object::DestroyImmediate(first);
    auto second = bundle->LoadAsset<engine::Material>("Assets/Materials/Glow.mat");
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second, first);
    EXPECT_TRUE(second->IsAlive());
}

TEST(AssetBundleWriter, RefusesWhatTheReaderCouldNotRead) {
    // Each case gets a fresh writer and must fail while adding, before any bytes are made. Where
    // two calls are needed, the first is valid: "Hello.txt" is accepted and "HELLO.txt" then
    // clashes with it. The sprite case asks for 2 + 4 = 6 pixels of an image 4 wide.
    struct Case {
        const char* what;
        std::function<void(AssetBundleWriter&)> add;
    } cases[] = {
        {"empty name", [](auto& w) { w.AddTextAsset("", {}); }},
        {"parent part", [](auto& w) { w.AddTextAsset("a/../b", {}); }},
        {"absolute", [](auto& w) { w.AddTextAsset("/etc/passwd", {}); }},
        {"empty part", [](auto& w) { w.AddTextAsset("a//b", {}); }},
        {"backslash", [](auto& w) { w.AddTextAsset("a\\b", {}); }},
        {"the index's name", [](auto& w) { w.AddTextAsset("BundleIndex.json", {}); }},
        {"same name twice", [](auto& w) { w.AddTextAsset("Hello.txt", {}); w.AddTextAsset("HELLO.txt", {}); }},
        {"unknown kind", [](auto& w) { w.Add("a", "Mesh", {}); }},
        {"texture not a PNG", [](auto& w) { w.AddTexture("a.png", TextBytes("GIF89a")); }},
        {"sprite outside its image", [](auto& w) { w.AddSprite("a.png", vela::test::MakePng(4, 4), engine::Rect(2, 2, 4, 4)); }},
        {"atlas of a missing sprite", [](auto& w) { w.AddSpriteAtlas("a.spriteatlas", "T", {"nothing.png"}); }},
        {"atlas of a texture", [](auto& w) { w.AddTexture("t.png", vela::test::MakePng(2, 2)); w.AddSpriteAtlas("a", "T", {"t.png"}); }},
        {"audio not a WAV", [](auto& w) { w.AddAudioClip("a.wav", TextBytes("ID3")); }},
        {"material without shader", [](auto& w) { w.AddMaterial("a.mat", ""); }},
        {"template not JSON", [](auto& w) { w.AddObjectTemplate("a.prefab", "<xml/>"); }},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        AssetBundleWriter w("b");
        // Only the common base type is required, because the cases fail for different reasons.
        EXPECT_THROW(c.add(w), engine::Exception);
    }
    // An empty bundle name is refused by the constructor already, matching the reader, which
    // rejects an index without one.
    EXPECT_THROW(AssetBundleWriter(""), engine::ArgumentException);
}

} // namespace
