/*
 * Checks the components that localise an element while it is being created: they look up a key in
 * LangManager and set the text, image or skeleton of a component on the same object. The fixture
 * first builds a small package with one bundle and the tables that lead to it, then initialises
 * LangManager, because the lookup happens inside instantiation. The tests create an object from a
 * JSON template with Make and look at the result straight away. A component that fails does not
 * make Make throw; the tests find its exception in the log.
 */
#include "framework/assets/AssetManager.h"
#include "framework/lang/LangComponentTypes.h"
#include "framework/lang/LangManager.h"

#include "tests/unit/framework_assets_mgr/AssetLayerFixture.h"

#include "engine/anim/SkeletonAnimation.h"
#include "engine/assets/ComponentRegistry.h"
#include "engine/assets/ObjectTemplates.h"
#include "engine/core/Debug.h"
#include "engine/core/Engine.h"
#include "engine/ui/Image.h"
#include "engine/ui/RawImage.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/RichText.h"
#include "engine/ui/Text.h"
#include "tests/support/SampleMedia.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace {

using engine::LogType;
using vela::AssetManager;
using vela::LangManager;
using vela::LangName;
using Json = nlohmann::ordered_json;

// A player whose package holds one bundle with the English logo sprite,
// background texture and hero skeleton, and the localisation tables that
// name them.
class LangComponentsTest : public vela::test::AssetLayerFixture {
protected:
    // Collects package files and map entries first, then installs the package, hands over the map
    // and prepares the bundle manifest. LangManager comes last, with the keys that lead to the
    // three assets.
    void SetUp() override {
        AssetLayerFixture::SetUp();
        engine::Engine::Instance().UseManualClock();
        AddAppConfig(vela::ResUseMode::AllowHotUpdate, vela::BuiltInResType::Versioned);
        // The manifest lists the one bundle with no dependencies.
        AddBuiltIn("AssetBundles/AssetBundles", "0001", vela::test::ManifestBundleBytes({{"ui/lang.vbundle", {}}}));
        // The two pictures differ in size from each other and from the 100 x 100 rectangle that
        // Make gives, so a size found later tells where it came from.
        AddBuiltIn("AssetBundles/ui/lang.vbundle", "0002", vela::test::BundleBytes("ui/lang.vbundle", [](engine::AssetBundleWriter& w) {
            w.AddSprite("Assets/GameRes/Lang/Logo_EN.png", vela::test::MakePng(40, 20));
            w.AddTexture("Assets/GameRes/Lang/Bg_EN.png", vela::test::MakePng(64, 32));
            // Has both idle and run; the skeleton tests count on run being here and on jump being
            // absent.
            w.AddSkeletonData("Assets/GameRes/Lang/Hero_EN.json", R"({"animations": {"idle": {}, "run": {}}})");
        }));
        m_map["RawFiles/txts/asset2ab.txt"] = {true, "0003.txt"};
        // A row holds the path used by the localisation table, the bundle, and the asset's name
        // inside the bundle. Img_Logo gives Lang/Logo_EN.png, which the first row turns into
        // Assets/GameRes/Lang/Logo_EN.png in ui/lang.vbundle.
        AddPackageFile("MyRes/0003.txt", vela::test::EncryptedText(
            "Lang/Logo_EN.png;ui/lang.vbundle;Assets/GameRes/Lang/Logo_EN.png\n"
            "Lang/Bg_EN.png;ui/lang.vbundle;Assets/GameRes/Lang/Bg_EN.png\n"
            "Lang/Hero_EN.json;ui/lang.vbundle;Assets/GameRes/Lang/Hero_EN.json\n"));
        // Comes after the last package file has been added, as the map below comes after its last
        // entry.
        InstallPackage();
        AssetManager::SetVersionedResMap(m_map);
        AssetManager::PrepareABManifest();

        // The first table maps keys to texts, the second maps keys to asset paths. Img_Missing and
        // Subtitle, used below, are left out of them on purpose by the tests that need a key
        // without an entry.
        LangManager::GetInstance().Init(
            LangName::EN,
            std::make_shared<LangManager::LangDict>(LangManager::LangDict{{"Title", "Welcome"}, {"Start", "Start"}}),
            std::make_shared<LangManager::LangDict>(LangManager::LangDict{{"Img_Logo", "Lang/Logo_EN.png"},
                                                                          {"Tex_Bg", "Lang/Bg_EN.png"},
                                                                          {"Spine_Hero", "Lang/Hero_EN.json"}}));
    }

    void TearDown() override {
        // One test installs a loader of its own; clearing it here keeps that loader from serving
        // later tests.
        engine::SetTemplateAssetLoader({});
        engine::Engine::Instance().Reset();
    }

    // The stored name is the versioned name plus the extension of the original path. The
    // manifest's path has no extension, so it is stored as plain 0001. The map entry and the
    // package file must use the same name, which is why both are made here.
    void AddBuiltIn(const std::string& filePath, const std::string& versionedName, engine::Bytes bytes) {
        std::string name = versionedName + engine::Path::GetExtension(filePath);
        m_map[filePath] = {true, name};
        AddPackageFile("MyRes/" + name, std::move(bytes));
    }

    // One object with a rectangle of 100 x 100 and the given components.
    static std::shared_ptr<engine::GameObject> Make(Json components) {
        // The rectangle comes first and the given components follow in their order. Its 100 x 100
        // is the size expected wherever a component must leave the size alone.
        Json all = Json::array({{{"type", "RectTransform"}, {"fields", {{"sizeDelta", {100, 100}}}}}});
        for (auto& c : components) all.push_back(c);
        Json document = {{"root", {{"name", "Element"}, {"components", all}}}};
        // Localisation happens in this call, so callers get an element that is already finished.
        return engine::Instantiate(engine::ObjectTemplate::FromJson("Element", document.dump()));
    }

    // Keeps order and repeated languages, because the component takes the first usable entry.
    // Languages are written as their numbers. Starting from an explicit array makes an empty list
    // come out as [] and not as null.
    static Json FontSizes(std::vector<std::pair<LangName, int>> entries) {
        Json list = Json::array();
        for (auto [lang, size] : entries) list.push_back({{"m_LangName", static_cast<int>(lang)}, {"m_FontSize", size}});
        return list;
    }

    // Maps a file's path to whether it is built in and to its stored name; it is filled during
    // SetUp and then passed to AssetManager.
    AssetManager::VersionedResMap m_map;
};

TEST_F(LangComponentsTest, TheSixComponentsAreTemplateTypes) {
    vela::RegisterLangComponentTypes(); // again: no effect
    for (const char* type : {"LangText", "LangRichText", "LangImage", "LangTextureImage", "LangSceneSkeleton",
                             "LangUISkeleton"}) {
        SCOPED_TRACE(type);
        EXPECT_NE(engine::ComponentRegistry::Find(type), nullptr);
    }
}

// A size is usable if it is for the current language, English here, and above zero. Without one,
// the text component keeps its own size of 20.
TEST_F(LangComponentsTest, TextComponentsTakeTheKeysTextAndTheFirstUsableSizeOfTheLanguage) {
    struct Case {
        const char* name;
        const char* key;
        std::vector<std::pair<LangName, int>> sizes;
        // The text expected after creation.
        const char* text;
        float fontSize;
    };
    // In the case with -5 and 18 the first entry is passed over and 18 is used; with 28 and 32 the
    // search stops at 28. A missing text shows its key in triple brackets, and an empty key
    // replaces the placeholder with nothing.
    const Case cases[] = {
        {"no list", "Title", {}, "Welcome", 20},
        {"missing text", "Subtitle", {}, "[[[Subtitle]]]", 20},
        {"empty key", "", {}, "", 20},
        {"other language only, and a zero size", "Title", {{LangName::CN, 30}, {LangName::EN, 0}}, "Welcome", 20},
        {"first of two", "Title", {{LangName::EN, 28}, {LangName::EN, 32}}, "Welcome", 28},
        {"after another language", "Title", {{LangName::CN, 30}, {LangName::EN, 24}}, "Welcome", 24},
        {"a negative size is skipped", "Title", {{LangName::EN, -5}, {LangName::EN, 18}}, "Welcome", 18},
        {"size 1 counts", "Title", {{LangName::EN, 1}}, "Welcome", 1},
    };
    // Runs the same cases through both text components, which differ in the name of the field that
    // refers to the text.
    struct Kind {
        const char* component;
        const char* textType;
        const char* field;
    };
    for (const Kind& kind : {Kind{"LangText", "Text", "m_Text"}, Kind{"LangRichText", "RichText", "m_RichText"}}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(kind.component) + ": " + c.name);
            // The reference to the text component is given in the template here; other tests leave
            // it out, and the component then finds the text on its own object.
            auto go = Make(Json::array({
                {{"type", kind.textType}, {"fields", {{"text", "placeholder"}, {"fontSize", 20}}}},
                {{"type", kind.component},
                 {"fields", {{kind.field, {{"$ref", ""}, {"component", kind.textType}}},
                             {"m_LangKey", c.key},
                             {"m_LangFontSizeList", FontSizes(c.sizes)}}}},
            }));
            // Both kinds share this base, so the checks are written once, but the lookup asks for
            // the exact type.
            std::shared_ptr<engine::TextGraphic> text;
            if (std::string(kind.textType) == "Text") text = go->GetComponent<engine::Text>();
            else text = go->GetComponent<engine::RichText>();
            ASSERT_NE(text, nullptr);
            EXPECT_EQ(text->text(), c.text);
            EXPECT_EQ(text->fontSize(), c.fontSize);
        }
    }
}

TEST_F(LangComponentsTest, TextIsSetOnceAtCreationAndAgainInAClone) {
    auto go = Make(Json::array({
        {{"type", "Text"}},
        {{"type", "LangText"}, {"fields", {{"m_LangKey", "Title"}, {"m_LangFontSizeList", FontSizes({{LangName::EN, 28}})}}}},
    }));
    auto text = go->GetComponent<engine::Text>();
    ASSERT_EQ(text->text(), "Welcome");

    // A later language change leaves existing elements alone.
    LangManager::GetInstance().Init(LangName::CN,
                                    std::make_shared<LangManager::LangDict>(LangManager::LangDict{{"Title", "欢迎"}}),
                                    std::make_shared<LangManager::LangDict>());
    // Two frames give a component that updates itself the chance to pick up the new language; the
    // old text has to survive them.
    engine::Engine::Instance().RunFrames(2);
    EXPECT_EQ(text->text(), "Welcome");

    // A clone carries the key and the list, and localises itself when made.
    LangManager::GetInstance().Init(LangName::EN,
                                    std::make_shared<LangManager::LangDict>(LangManager::LangDict{{"Title", "Hello"}}),
                                    std::make_shared<LangManager::LangDict>());
    // Changes the original first, so that a clone which merely copied the text and size would show
    // "edited" and 9 instead of "Hello" and 28.
    text->SetText("edited");
    text->SetFontSize(9);
    auto clone = engine::Instantiate(go);
    auto cloneText = clone->GetComponent<engine::Text>();
    EXPECT_EQ(cloneText->text(), "Hello");
    EXPECT_EQ(cloneText->fontSize(), 28);
}

// The asset has to be set in all four cases; just the size depends on the flag.
TEST_F(LangComponentsTest, ImagesTakeTheLocalisedAssetAndOptionallyItsSize) {
    struct Case {
        const char* component;
        const char* imageType;
        const char* key;
        // True takes over the asset's size; false keeps the 100 x 100 from the template.
        bool setNativeSize;
        // The expected size of the rectangle, not of the asset.
        engine::Vector2 size;
    };
    const Case cases[] = {
        {"LangImage", "Image", "Img_Logo", true, {40, 20}},
        {"LangImage", "Image", "Img_Logo", false, {100, 100}},
        {"LangTextureImage", "RawImage", "Tex_Bg", true, {64, 32}},
        {"LangTextureImage", "RawImage", "Tex_Bg", false, {100, 100}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.component) + (c.setNativeSize ? " native size" : " own size"));
        auto go = Make(Json::array({
            {{"type", c.imageType}},
            {{"type", c.component}, {"fields", {{"m_LangKey", c.key}, {"m_SetNativeSize", c.setNativeSize}}}},
        }));
        if (std::string(c.imageType) == "Image") {
            auto image = go->GetComponent<engine::Image>();
            // Fatal, since the sprite is used on the next line.
            ASSERT_NE(image->sprite(), nullptr);
            EXPECT_EQ(image->sprite()->size(), (engine::Vector2{40, 20}));
        } else {
            auto image = go->GetComponent<engine::RawImage>();
            ASSERT_NE(image->texture(), nullptr);
            EXPECT_EQ(image->texture()->width(), 64);
        }
        auto rect = go->GetComponent<engine::RectTransform>();
        EXPECT_EQ(rect->sizeDelta(), c.size);
    }
}

// Leaves m_SetNativeSize out of the template, so 40 x 20 instead of 100 x 100 shows that the flag
// is on by default.
TEST_F(LangComponentsTest, ImagesSizeToTheAssetByDefault) {
    auto go = Make(Json::array({{{"type", "Image"}}, {{"type", "LangImage"}, {"fields", {{"m_LangKey", "Img_Logo"}}}}}));
    EXPECT_EQ(go->GetComponent<engine::RectTransform>()->sizeDelta(), (engine::Vector2{40, 20}));
}

TEST_F(LangComponentsTest, SkeletonsAreRebuiltFromTheLocalisedData) {
    // The animation's own data, from before localisation.
    auto old = engine::SkeletonData::FromJson("Old", R"({"animations": {"idle": {}}})");
    // Answers for the path "Old" alone and gives nothing for others. The capture by value keeps
    // the old data alive as long as the loader is installed; TearDown removes it.
    engine::SetTemplateAssetLoader([old](const std::string& path, bool (*)(const engine::Asset&)) {
        return path == "Old" ? std::static_pointer_cast<engine::Asset>(old) : nullptr;
    });
    struct Case {
        const char* component;
        const char* skeletonType;
    };
    for (const auto& c : {Case{"LangSceneSkeleton", "SkeletonAnimation"}, Case{"LangUISkeleton", "SkeletonGraphic"}}) {
        SCOPED_TRACE(c.component);
        // The old data has idle but not run, so run can become the current animation only if the
        // state is built again from the localised data.
        auto go = Make(Json::array({
            {{"type", c.skeletonType},
             {"fields", {{"skeletonDataAsset", {{"$asset", "Old"}}}, {"startingAnimation", "run"}}}},
            {{"type", c.component}, {"fields", {{"m_LangKey", "Spine_Hero"}}}},
        }));
        // Points into the component, so it is valid only while go lives, which is to the end of
        // this pass of the loop.
        const engine::SkeletonState* state = nullptr;
        if (std::string(c.skeletonType) == "SkeletonAnimation") state = &go->GetComponent<engine::SkeletonAnimation>()->state();
        else state = &go->GetComponent<engine::SkeletonGraphic>()->state();
        ASSERT_NE(state->skeletonData(), nullptr);
        EXPECT_EQ(state->skeletonData()->animationNames(), (std::vector<std::string>{"idle", "run"}));
        EXPECT_TRUE(state->valid());
        // Compares the data the state was built from with the data it now refers to; they would
        // differ if the data had been swapped without a rebuild.
        EXPECT_EQ(state->builtFrom(), state->skeletonData()) << "the state built from the old data is replaced";
        EXPECT_EQ(state->currentAnimation(), "run") << "the old data had no such animation; the new one has";
    }
}

// The skeleton has no data of its own, and the localised data has no jump, so the warning has to
// come from the data that the component brought in.
TEST_F(LangComponentsTest, SkeletonProblemsOfTheNewDataAreReported) {
    engine::LogCapture log;
    auto go = Make(Json::array({
        {{"type", "SkeletonAnimation"}, {"fields", {{"startingAnimation", "jump"}}}},
        {{"type", "LangSceneSkeleton"}, {"fields", {{"m_LangKey", "Spine_Hero"}}}},
    }));
    EXPECT_TRUE(log.Contains(LogType::Warning, "has no animation \"jump\""));
}

TEST_F(LangComponentsTest, AnElementWithoutItsUIComponentFailsAtCreation) {
    struct Case {
        const char* component;
        const char* key;
        // The component type whose name must appear in the logged message.
        const char* needed;
    };
    const Case cases[] = {
        {"LangText", "Title", "Text"},
        {"LangRichText", "Title", "RichText"},
        {"LangImage", "Img_Logo", "Image"},
        {"LangTextureImage", "Tex_Bg", "RawImage"},
        {"LangSceneSkeleton", "Spine_Hero", "SkeletonAnimation"},
        {"LangUISkeleton", "Spine_Hero", "SkeletonGraphic"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.component);
        // A new capture for each case, so a message from an earlier one cannot satisfy the check.
        engine::LogCapture log;
        // A text component of the other kind does not stand in.
        auto go = Make(Json::array({{{"type", std::string(c.needed) == "Text" ? "RichText" : "Text"}},
                                    {{"type", c.component}, {"fields", {{"m_LangKey", c.key}}}}}));
        EXPECT_TRUE(log.Contains(LogType::Exception, std::string("has no ") + c.needed + " component"));
    }
}

TEST_F(LangComponentsTest, AKeyWithoutResourcePathStopsTheComponent) {
    // Has to exist before Make, because the exception is logged during creation.
    engine::LogCapture log;
    auto go = Make(Json::array({{{"type", "Image"}}, {{"type", "LangImage"}, {"fields", {{"m_LangKey", "Img_Missing"}}}}}));
    EXPECT_TRUE(log.Contains(LogType::Exception, "Img_Missing"));
    auto image = go->GetComponent<engine::Image>();
    EXPECT_EQ(image->sprite(), nullptr);
    // The native size is on by default, so an unchanged 100 x 100 shows that the component stopped
    // before it came to the size.
    EXPECT_EQ(go->GetComponent<engine::RectTransform>()->sizeDelta(), (engine::Vector2{100, 100}));
}

} // namespace
