/*
 * Checks reading, listing and replacing the files of an app package, once as a directory and once
 * as a zip, with the same expectations for both forms. SetUp builds a small package in the form
 * under test before each parameterised test, and some tests build another over it. The package is
 * reached directly, through the Java asset class and through bundle loading. A separate test
 * covers a package that is absent or damaged.
 */
#include "engine/assets/AppPackage.h"
#include "engine/assets/AssetBundle.h"
#include "engine/assets/AssetBundleWriter.h"
#include "engine/assets/TextAsset.h"
#include "engine/core/Debug.h"
#include "engine/core/Errors.h"
#include "engine/platform/DesktopJavaClasses.h"
#include "engine/platform/JavaBridge.h"

#include "tests/unit/assets/PackageFixture.h"

#include <gtest/gtest.h>

namespace {

using engine::AppPackage;
using engine::Bytes;
using vela::test::PackageForm;
using vela::test::Text;

// Holds a zero byte, both sides of the 0x7F/0x80 border and 0xFF, so reading that stops at a zero
// or treats the content as text shows up.
Bytes HighBytes() { return Bytes{0x00, 0x7F, 0x80, 0xC3, 0xFF}; }

class AppPackageTest : public ::testing::TestWithParam<PackageForm> {
protected:
    void SetUp() override {
        root = vela::test::MakeAppPackage(dir, GetParam(), {
            {"MyRes/VersionedResManifest.txt", Text("manifest")},
            {"MyRes/ab12cd.ab", HighBytes()},
            {"MyRes/RawFiles/empty.txt", {}},
            {"Resources/AppConfig.asset", Text("{}")},
        });
    }
    vela::test::TempDir dir;
    std::string root;
};

TEST_P(AppPackageTest, ReadsFilesWithTheirExactBytes) {
    EXPECT_EQ(AppPackage::IsZip(), GetParam() == PackageForm::Zip);
    // An empty file still exists and reads as no bytes. The last path shows that a "." part and a
    // doubled slash are ignored.
    struct Case { const char* path; Bytes bytes; } cases[] = {
        {"MyRes/VersionedResManifest.txt", Text("manifest")},
        {"MyRes/ab12cd.ab", HighBytes()},
        {"MyRes/RawFiles/empty.txt", {}},
        {"./MyRes//ab12cd.ab", HighBytes()},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_TRUE(AppPackage::Exists(c.path));
        EXPECT_EQ(AppPackage::Read(c.path), c.bytes);
    }
}

TEST_P(AppPackageTest, AnswersFalseForWhatIsNotAFileOfThePackage) {
    // Folders, the empty path, other letter case, a leading slash and ".." parts are refused in
    // both forms. "MyRes/../MyRes/ab12cd.ab" is refused although it would end at a real file.
    const char* absent[] = {"MyRes/missing.txt", "MyRes", "MyRes/", "", "myres/VersionedResManifest.txt",
                            "../package/MyRes/ab12cd.ab", "MyRes/../MyRes/ab12cd.ab", "/MyRes/ab12cd.ab"};
    for (const char* path : absent) {
        SCOPED_TRACE(path);
        EXPECT_FALSE(AppPackage::Exists(path));
        EXPECT_THROW(AppPackage::Read(path), engine::Exception);
    }
    // The exception tells the reasons apart: a well-formed path with no file, and a path that
    // leaves the package.
    EXPECT_THROW(AppPackage::Read("MyRes/missing.txt"), engine::FileNotFoundException);
    EXPECT_THROW(AppPackage::Read("../outside.txt"), engine::ArgumentException);
}

TEST_P(AppPackageTest, ListsTheFilesOfAFolder) {
    // The list holds bare names of direct files, so RawFiles and its empty.txt are missing from
    // it. Capital V sorts before a.
    EXPECT_EQ(AppPackage::ListFiles("MyRes"), (std::vector<std::string>{"VersionedResManifest.txt", "ab12cd.ab"}));
    EXPECT_EQ(AppPackage::ListFiles("MyRes/RawFiles"), (std::vector<std::string>{"empty.txt"}));
    EXPECT_TRUE(AppPackage::ListFiles("Nothing").empty());
    EXPECT_TRUE(AppPackage::ListFiles("..").empty());
}

TEST_P(AppPackageTest, FollowsAReplacedPackage) {
    // This read comes before the replacement so that anything remembered from the old package
    // would show up in the later reads.
    EXPECT_EQ(AppPackage::Read("MyRes/VersionedResManifest.txt"), Text("manifest"));
    // Replaced in place, as an app update replaces the installed package.
    if (GetParam() == PackageForm::Directory) engine::Directory::Delete(root, true);
    // The directory form was deleted first because its old files could otherwise remain beside the
    // new one.
    vela::test::MakeAppPackage(dir, GetParam(), {{"MyRes/VersionedResManifest.txt", Text("the new one")}});
    EXPECT_EQ(AppPackage::Read("MyRes/VersionedResManifest.txt"), Text("the new one"));
    EXPECT_FALSE(AppPackage::Exists("MyRes/ab12cd.ab"));
}

TEST_P(AppPackageTest, IsWhatTheJavaAssetClassReadsOnAndroid) {
    engine::Application::SetPlatform(engine::RuntimePlatform::Android);
    engine::AndroidJavaClass asset(engine::kJavaAssetClassName);
    EXPECT_TRUE(asset.CallStatic<bool>("ExistsFile", "MyRes/ab12cd.ab"));
    EXPECT_FALSE(asset.CallStatic<bool>("ExistsFile", "MyRes/missing.txt"));
    EXPECT_EQ(asset.CallStatic<Bytes>("GetBytes", "MyRes/ab12cd.ab"), HighBytes());
    EXPECT_TRUE(asset.CallStatic<Bytes>("GetBytes", "MyRes/RawFiles/empty.txt").empty());
}

TEST_P(AppPackageTest, BundlesLoadFromThePackageByTheirPathInIt) {
    engine::AssetBundleWriter writer("ui/common.ab");
    writer.AddTextAsset("Assets/Txts/Hello.txt", Text("hello"));
    // This replaces the package from SetUp. The file name 1a2b.ab is unrelated to the bundle's own
    // name, ui/common.ab.
    root = vela::test::MakeAppPackage(dir, GetParam(), {{"MyRes/AssetBundles/1a2b.ab", writer.ToBytes()}});
    // In the zip form this path continues past the zip file itself, so it is no path the file
    // system could open.
    auto bundle = engine::AssetBundle::LoadFromFile(root + "/MyRes/AssetBundles/1a2b.ab");
    ASSERT_NE(bundle, nullptr);
    auto text = bundle->LoadAsset<engine::TextAsset>("Assets/Txts/Hello.txt");
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->bytes(), Text("hello"));
    // Loaded bundles are shared by the process, and the same test runs again for the other form
    // with a bundle of the same name.
    bundle->Unload(true);

    engine::LogCapture log;
    EXPECT_EQ(engine::AssetBundle::LoadFromFile(root + "/MyRes/AssetBundles/none.ab"), nullptr);
    EXPECT_TRUE(log.Contains(engine::LogType::Error, "Unable to open archive file: " + root + "/MyRes/AssetBundles/none.ab"));
}

INSTANTIATE_TEST_SUITE_P(Forms, AppPackageTest, ::testing::Values(PackageForm::Directory, PackageForm::Zip),
                         [](const auto& info) { return std::string(vela::test::PackageFormName(info.param)); });

// Exists and ListFiles answer quietly even for a damaged package; only Read tells an absent
// package from a damaged one by its exception.
TEST(AppPackage, NoOrDamagedPackageHoldsNothing) {
    vela::test::TempDir dir;
    engine::Application::SetStreamingAssetsPath(dir.Sub("absent"));
    EXPECT_FALSE(AppPackage::Exists("MyRes/a.txt"));
    EXPECT_THROW(AppPackage::Read("MyRes/a.txt"), engine::FileNotFoundException);

    // Starts with the signature of a zip entry but has no central directory, so it looks like a
    // zip and cannot be read as one.
    engine::File::WriteAllText(dir.Sub("broken.apk"), "PK\x03\x04 but nothing more");
    engine::Application::SetStreamingAssetsPath(dir.Sub("broken.apk"));
    EXPECT_FALSE(AppPackage::Exists("MyRes/a.txt"));
    EXPECT_TRUE(AppPackage::ListFiles("MyRes").empty());
    EXPECT_THROW(AppPackage::Read("MyRes/a.txt"), engine::InvalidDataException);
}

} // namespace
