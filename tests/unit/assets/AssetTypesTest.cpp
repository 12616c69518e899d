/*
 * Checks how several asset types load from JSON text, are looked up by key or name, and refuse bad
 * input, with no files on disk. The manifest tests build a dependency graph and compare exact list
 * orders; the others cover the material and shader lookups, typed and plain data records, and the
 * content checks of skeletons and behaviour trees. Two kinds of error are kept apart: bad
 * arguments to Build raise ArgumentException, while stored text that cannot be used raises
 * InvalidDataException. The lookups and record types are static, so names registered in one test
 * may be visible to a later one in the same process.
 */
#include "engine/assets/AssetBundleManifest.h"
#include "engine/assets/BehaviorTree.h"
#include "engine/assets/DataAsset.h"
#include "engine/assets/FontMaterialRegistry.h"
#include "engine/assets/Material.h"
#include "engine/assets/Shader.h"
#include "engine/assets/SkeletonData.h"
#include "engine/core/Errors.h"

#include <gtest/gtest.h>

namespace {

using engine::AssetBundleManifest;
using Names = std::vector<std::string>;

// The full lists are in depth-first post-order: a bundle comes after the bundles it needs, except
// where a cycle makes that impossible. For x, a is entered first and yields c, a; then b finds c
// already taken, enters d, skips x as the start, and yields d, b, which gives c, a, d, b. A bundle
// is left out of its own lists, so "self" keeps only c, even among its direct dependencies. An
// unknown name gives empty lists, not an error.
TEST(AssetBundleManifest, FullListsHoldEveryIndirectDependencyOnce) {
    auto m = AssetBundleManifest::Build("AssetBundleManifest", {
        {"x", {"a", "b"}},
        {"a", {"c"}},
        {"b", {"c", "d"}},
        {"c", {}},
        {"d", {"x"}},     // a cycle back to x
        {"self", {"self", "c"}},
    });
    struct Case { const char* bundle; Names all; Names direct; } cases[] = {
        {"x", {"c", "a", "d", "b"}, {"a", "b"}},
        {"a", {"c"}, {"c"}},
        {"b", {"c", "a", "x", "d"}, {"c", "d"}},
        {"c", {}, {}},
        {"d", {"c", "a", "b", "x"}, {"x"}},
        {"self", {"c"}, {"c"}},
        {"not listed", {}, {}},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.bundle);
        EXPECT_EQ(m->GetAllDependencies(c.bundle), c.all);
        EXPECT_EQ(m->GetDirectDependencies(c.bundle), c.direct);
    }
    // Names come back in the order they were passed to Build, not sorted and not in dependency
    // order.
    EXPECT_EQ(m->GetAllAssetBundles(), (Names{"x", "a", "b", "c", "d", "self"}));
}

// A dependency must name a bundle of the same list, though it may be listed later, as the tests
// around this one do. An empty bundle name is refused as well.
TEST(AssetBundleManifest, BuildRefusesUnknownAndRepeatedBundles) {
    EXPECT_THROW(AssetBundleManifest::Build("m", {{"x", {"missing"}}}), engine::ArgumentException);
    EXPECT_THROW(AssetBundleManifest::Build("m", {{"x", {}}, {"x", {}}}), engine::ArgumentException);
    EXPECT_THROW(AssetBundleManifest::Build("m", {{"", {}}}), engine::ArgumentException);
}

TEST(AssetBundleManifest, StoredFormRoundTripsAndDamageIsReported) {
    auto m = AssetBundleManifest::Build("m", {{"x", {"a"}}, {"a", {"b"}}, {"b", {}}});
    auto back = AssetBundleManifest::FromJson("m", m->ToJson());
    EXPECT_EQ(back->GetAllAssetBundles(), m->GetAllAssetBundles());
    // The order has to survive storing too: x needs a, and a needs b, so b stands first.
    EXPECT_EQ(back->GetAllDependencies("x"), (Names{"b", "a"}));

    // Without stored full lists they are worked out on reading.
    auto computed = AssetBundleManifest::FromJson("m", R"({"bundles":[{"name":"x","dependencies":["a"]},
                                                                      {"name":"a","dependencies":["b"]},{"name":"b"}]})");
    EXPECT_EQ(computed->GetAllDependencies("x"), (Names{"b", "a"}));

    // In turn: no JSON, a top value that is no object, a bundle list that is no array, an entry
    // without a name, an unknown dependency, a dependency that is no string, an unknown name in
    // the stored full list, and a repeated bundle. The stored full list is thus checked by itself,
    // although the direct dependencies there are fine.
    const char* damaged[] = {
        "", "[]", R"({"bundles":{}})", R"({"bundles":[{"dependencies":[]}]})",
        R"({"bundles":[{"name":"x","dependencies":["nobody"]}]})",
        R"({"bundles":[{"name":"x","dependencies":[3]}]})",
        R"({"bundles":[{"name":"x","allDependencies":["nobody"]}]})",
        R"({"bundles":[{"name":"x"},{"name":"x"}]})",
    };
    for (const char* text : damaged) {
        SCOPED_TRACE(text);
        EXPECT_THROW(AssetBundleManifest::FromJson("m", text), engine::InvalidDataException);
    }
}

TEST(FontMaterialRegistry, KeysByTheHashOfTheMaterialName) {
    // An empty name hashes to 0, and "a" to its character code. For "ab", 97 * 33 + 98 = 3299, so
    // the order of the characters matters. The result is a signed 32-bit number and may be
    // negative, as the last case shows.
    struct Case { const char* name; int32_t hash; } cases[] = {
        {"", 0}, {"a", 97}, {"ab", 3299}, {"Sans Regular SDF", 999737188}, {"Font SDF - Outline", -745793713}};
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(engine::FontMaterialRegistry::HashOf(c.name), c.hash);
    }
    auto first = std::make_shared<engine::Material>("Font SDF", "Text/Distance Field");
    auto second = std::make_shared<engine::Material>("Font SDF", "Text/Mobile");
    const int32_t key = engine::FontMaterialRegistry::HashOf(first->name());
    // Nothing may have used this key before, and the count at the end also needs a registry that
    // was empty when the test began.
    EXPECT_EQ(engine::FontMaterialRegistry::Find(key), nullptr);
    engine::FontMaterialRegistry::Add(key, first);
    // Both materials have the same name and so the same key, whatever their shaders. The later Add
    // replaces the entry instead of adding one.
    engine::FontMaterialRegistry::Add(key, second);
    EXPECT_EQ(engine::FontMaterialRegistry::Find(key), second);
    EXPECT_EQ(engine::FontMaterialRegistry::count(), 1);
}

TEST(Shader, FindSeesBuiltInsAndLiveLoadedShadersOnly) {
    EXPECT_NE(engine::Shader::Find("UI/Default"), nullptr);
    EXPECT_EQ(engine::Shader::Find("Custom/Glow"), nullptr);
    auto glow = engine::Shader::Create("Custom/Glow");
    EXPECT_EQ(engine::Shader::Find("Custom/Glow"), glow);
    // glow still holds the object here, so the lookup has to go by the destroyed state and not
    // just by whether the pointer is alive.
    engine::Object::DestroyImmediate(glow);
    EXPECT_EQ(engine::Shader::Find("Custom/Glow"), nullptr) << "an unloaded shader is gone";
    glow = engine::Shader::Create("Custom/Glow");
    std::weak_ptr<engine::Shader> weak = glow;
    glow.reset();
    // Find must not keep a shader alive: once the test's pointer is gone, nothing else may own it.
    EXPECT_TRUE(weak.expired());
    EXPECT_EQ(engine::Shader::Find("Custom/Glow"), nullptr);

    engine::Material material("m", "Old/Name");
    material.SetShader(engine::Shader::Find("UI/Default"));
    EXPECT_EQ(material.shaderName(), "UI/Default");
}

struct Settings final : engine::DataAsset {
    // at() throws on a missing key and get<int>() on a value that is no number. Those are
    // exceptions of the JSON library, which FromJson has to turn into InvalidDataException.
    Settings(std::string name, const nlohmann::ordered_json& data)
        : DataAsset(std::move(name), "Settings", data), volume(data.at("volume").get<int>()) {}
    int volume;
};

TEST(DataAsset, RegisteredRecordTypesLoadAsTheirOwnClass) {
    engine::DataAsset::RegisterType("Settings", [](std::string name, const nlohmann::ordered_json& data) {
        return std::make_shared<Settings>(std::move(name), data);
    });
    auto typed = engine::DataAsset::FromJson("S", R"({"type":"Settings","data":{"volume":7}})");
    ASSERT_NE(std::dynamic_pointer_cast<Settings>(typed), nullptr);
    EXPECT_EQ(std::dynamic_pointer_cast<Settings>(typed)->volume, 7);

    // No class was registered for "Other", so the record stays a plain DataAsset with its raw data
    // readable.
    auto plain = engine::DataAsset::FromJson("O", R"({"type":"Other","data":{"k":1}})");
    EXPECT_EQ(plain->recordType(), "Other");
    EXPECT_EQ(plain->data()["k"], 1);

    // A field the record cannot use is damage of the asset, not a crash.
    EXPECT_THROW(engine::DataAsset::FromJson("S", R"({"type":"Settings","data":{"volume":"loud"}})"),
                 engine::InvalidDataException);
    EXPECT_THROW(engine::DataAsset::FromJson("S", R"({"data":{}})"), engine::InvalidDataException);
}

TEST(JsonAssets, ContentIsCheckedWhenLoaded) {
    auto skeleton = engine::SkeletonData::FromJson("hero", R"({"skeleton":{},"animations":{"walk":{},"idle":{}}})");
    EXPECT_EQ(skeleton->animationNames(), (Names{"walk", "idle"})) << "document order";
    EXPECT_THROW(engine::SkeletonData::FromJson("hero", R"({"animations":[]})"), engine::InvalidDataException);

    auto tree = engine::BehaviorTree::FromJson("ai", R"({"root":{"type":"Sequence","children":[{"type":"A"},{"type":"B","children":[{}]}]}})");
    // The root, A, B and the empty child of B make 4, so a node without a type still counts.
    EXPECT_EQ(tree->nodeCount(), 4);
    auto copy = tree->Instantiate();
    EXPECT_NE(copy, tree);
    // The copy is a separate object whose content compares equal to the original's.
    EXPECT_EQ(copy->root(), tree->root());
    EXPECT_THROW(engine::BehaviorTree::FromJson("ai", R"({"root":{"children":[1]}})"), engine::InvalidDataException);

    std::string deep(10000, '[');
    EXPECT_THROW(engine::BehaviorTree::FromJson("ai", deep), engine::InvalidDataException) << "nesting is limited";
}

} // namespace
