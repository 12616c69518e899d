#include "engine/assets/AudioClip.h"
#include "engine/assets/DataAsset.h"
#include "engine/assets/Material.h"
#include "engine/assets/ObjectTemplate.h"
#include "engine/assets/Resources.h"
#include "engine/assets/Sprite.h"
#include "engine/assets/TextAsset.h"
#include "engine/core/Debug.h"

#include "tests/support/SampleMedia.h"
#include "tests/unit/assets/PackageFixture.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

namespace {

using engine::Resources;
using vela::test::PackageForm;
using vela::test::Text;

class ResourcesTest : public ::testing::TestWithParam<PackageForm> {
protected:
    void SetUp() override {
        // Loads use the path below "Resources/" without its last extension. Logo exists as an
        // image and as a text, so its path alone is ambiguous. Broken.png has a fitting name but
        // no image data, and the MyRes entry lies outside the folder that loads can reach.
        vela::test::MakeAppPackage(dir, GetParam(), {
            {"Resources/Txts/AppTxt_EN.txt", Text("AlertBtnTxt_Retry;Retry\n")},
            {"Resources/Txts/AppResPath_EN.txt", Text("a;b\n")},
            {"Resources/Prefabs/UIPanelLaunch.prefab", Text(R"({"root":{"name":"UIPanelLaunch"}})")},
            {"Resources/AppConfig.asset", Text(R"({"type":"AppConfig","data":{"channel":"dev"}})")},
            {"Resources/AOTDlls/App.dll.bytes", Bytes{0x7F, 'E', 'L', 'F', 0xFF}},
            {"Resources/Images/Logo.png", vela::test::MakePng(16, 8)},
            {"Resources/Images/Logo.txt", Text("same stem, another kind")},
            {"Resources/Audio/Beep.wav", vela::test::MakeWav({}, 4410)},
            {"Resources/Materials/Plain.mat", Text(R"({"shader":"UI/Default"})")},
            {"Resources/Broken.png", Text("not an image")},
            {"MyRes/Txts/NotAResource.txt", Text("x")},
        });
    }
    using Bytes = engine::Bytes;
    // Holds the package on disk, so it has to live as long as the test that loads from it.
    vela::test::TempDir dir;
    engine::LogCapture log;
};

TEST_P(ResourcesTest, LoadsEachKindByItsExtensionFreePath) {
    auto table = Resources::Load<engine::TextAsset>("Txts/AppTxt_EN");
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->text(), "AlertBtnTxt_Retry;Retry\n");
    EXPECT_EQ(table->name(), "AppTxt_EN");

    // Just the last extension is dropped: App.dll.bytes is loaded as "AOTDlls/App.dll", while
    // "AOTDlls/App" finds nothing.
    auto image = Resources::Load<engine::TextAsset>("AOTDlls/App.dll");
    ASSERT_NE(image, nullptr) << "the metadata image keeps its own extension in the path";
    EXPECT_EQ(image->bytes(), (Bytes{0x7F, 'E', 'L', 'F', 0xFF}));
    EXPECT_EQ(image->name(), "App.dll");

    auto panel = Resources::Load<engine::ObjectTemplate>("Prefabs/UIPanelLaunch");
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->document()["root"]["name"], "UIPanelLaunch");

    auto config = Resources::Load<engine::DataAsset>("AppConfig");
    ASSERT_NE(config, nullptr);
    EXPECT_EQ(config->recordType(), "AppConfig");
    EXPECT_EQ(config->data()["channel"], "dev");

    // Logo.png and Logo.txt share one path, and the requested type picks between them. The one PNG
    // serves both as a texture and as a sprite.
    EXPECT_EQ(Resources::Load<engine::Texture2D>("Images/Logo")->width(), 16);
    EXPECT_EQ(Resources::Load<engine::Sprite>("Images/Logo")->size(), engine::Vector2(16, 8));
    EXPECT_EQ(Resources::Load<engine::TextAsset>("Images/Logo")->text(), "same stem, another kind");
    EXPECT_DOUBLE_EQ(Resources::Load<engine::AudioClip>("Audio/Beep")->length(), 0.1);
    EXPECT_EQ(Resources::Load<engine::Material>("Materials/Plain")->shaderName(), "UI/Default");
    EXPECT_EQ(Resources::Load("Prefabs/UIPanelLaunch"), panel) << "untyped, and the same object again";
    EXPECT_TRUE(log.Messages(engine::LogType::Error).empty());
}

TEST_P(ResourcesTest, MissingResourcesGiveNothing) {
    // Near misses: an absent language, wrong letter case, a kept extension, a folder, an empty
    // path, a child below a file, a path that climbs out, a file outside Resources, and a name
    // stripped of two extensions. A directory on disk could accept some of these where a zip would
    // not, yet both forms must give null.
    const char* missing[] = {"Txts/AppTxt_CN", "txts/apptxt_en", "Txts/AppTxt_EN.txt", "Txts", "",
                             "Prefabs/UIPanelLaunch/Child", "../Resources/AppConfig", "MyRes/Txts/NotAResource",
                             "AOTDlls/App"};
    for (const char* path : missing) {
        SCOPED_TRACE(path);
        EXPECT_EQ(Resources::Load(path), nullptr);
    }
    EXPECT_EQ(Resources::Load<engine::AudioClip>("Txts/AppTxt_EN"), nullptr) << "present, but not of that type";
    EXPECT_TRUE(log.Messages(engine::LogType::Error).empty());

    // This load logs an error, so it has to come after the check that the plain misses logged
    // none.
    EXPECT_EQ(Resources::Load<engine::Texture2D>("Broken"), nullptr);
    EXPECT_TRUE(log.Contains(engine::LogType::Error, "Cannot load the built-in resource \"Broken\""));
}

TEST_P(ResourcesTest, UnloadAssetDestroysItAndTheNextLoadReadsItAgain) {
    auto config = Resources::Load<engine::DataAsset>("AppConfig");
    // The local pointer keeps the destroyed object's memory in place. That makes IsAlive callable
    // afterwards and rules out the new object getting the same address, which would spoil the
    // comparison below.
    Resources::UnloadAsset(config);
    EXPECT_FALSE(config->IsAlive());
    auto again = Resources::Load<engine::DataAsset>("AppConfig");
    ASSERT_NE(again, nullptr);
    EXPECT_NE(again, config);
    EXPECT_TRUE(again->IsAlive());
    EXPECT_EQ(Resources::Load<engine::DataAsset>("AppConfig"), again);
}

TEST_P(ResourcesTest, UnusedResourcesAreReleased) {
    // The pointer returned by Load is gone at the end of this statement. That the object is still
    // there on the next lines shows the loader holds a reference of its own.
    std::weak_ptr<engine::TextAsset> unused = Resources::Load<engine::TextAsset>("Txts/AppResPath_EN");
    auto held = Resources::Load<engine::TextAsset>("Txts/AppTxt_EN");
    ASSERT_FALSE(unused.expired());
    Resources::UnloadUnusedAssets();
    EXPECT_TRUE(unused.expired());
    // The held table survives the release and stays known to the loader, so loading it gives the
    // same object, not a second copy.
    EXPECT_EQ(Resources::Load<engine::TextAsset>("Txts/AppTxt_EN"), held);
}

INSTANTIATE_TEST_SUITE_P(Forms, ResourcesTest, ::testing::Values(PackageForm::Directory, PackageForm::Zip),
                         [](const auto& info) { return std::string(vela::test::PackageFormName(info.param)); });

} // namespace
