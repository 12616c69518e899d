/*
 * Checks the start-up step that reads the metadata images from the built-in resources and hands
 * them to MetadataSupplement. The fixture's sources record the reads, so the tests can compare
 * reads, log lines and supplemented images one by one in the same order. A missing image stops the
 * step with an exception, while an image the supplement turns down does not.
 */
#include "HotCodeFixture.h"

#include "app/MyAOTGenericReferences.h"
#include "app/MyAOTProblem.h"

#include "engine/core/Debug.h"
#include "engine/platform/MetadataSupplement.h"

#include <zlib.h>

namespace vela::test {
namespace {

using engine::MetadataMode;
using engine::MetadataSupplement;

// The order matters: position i here is compared with image i of the supplement, and other tests
// rely on Tween.dll being at 1, Json.dll at 3 and StdLib.dll at 7.
const std::vector<std::string> kImageNames = {
    "App.dll",         "Tween.dll",     "VelaFramework.dll", "Json.dll",           "StdExt.dll",
    "Engine.Core.dll", "Engine.UI.dll", "StdLib.dll",        "Skeleton.Runtime.dll"};

class TryPatchAotDllsTest : public HotCodeTest {
protected:
    void SetUp() override {
        HotCodeTest::SetUp();
        // The images are static state, and the tests check exact counts and positions, so each one
        // has to start from none.
        MetadataSupplement::ResetForTesting();
    }
    // The images the build made, as the package carries them.
    void AddBuiltImages() {
        // On disk the files end in .bytes, as in App.dll.bytes, but they are stored under
        // AOTDlls/App.dll, the path the loader asks for.
        for (const std::string& name : kImageNames)
            sources.builtIn["AOTDlls/" + name] =
                engine::File::ReadAllBytes(std::string(VELA_TEST_AOT_IMAGES_DIR) + "/" + name + ".bytes");
    }
};

TEST_F(TryPatchAotDllsTest, EveryBuiltImageIsSupplementedInOrderInSuperSetMode) {
    // Ties the local list to the one the application uses. It is fatal, since every comparison
    // below would be shifted if the two differed.
    ASSERT_EQ(std::vector<std::string>(MyAOTGenericReferences::PatchedAOTAssemblyList.begin(),
                                       MyAOTGenericReferences::PatchedAOTAssemblyList.end()),
              kImageNames);
    AddBuiltImages();
    engine::LogCapture log;
    loader.TryPatchAotDlls();

    std::vector<std::string> expectedLines, expectedReads;
    for (const std::string& name : kImageNames) {
        expectedLines.push_back("PatchAotDlls filePath: AOTDlls/" + name);
        expectedReads.push_back("AOTDlls/" + name);
    }
    // The whole log is compared, so an extra warning or error would fail here too.
    EXPECT_EQ(log.Messages(), expectedLines);
    EXPECT_EQ(sources.reads, expectedReads);

    auto images = MetadataSupplement::images();
    ASSERT_EQ(images.size(), kImageNames.size());
    for (size_t i = 0; i < images.size(); ++i) {
        SCOPED_TRACE(kImageNames[i]);
        const engine::Bytes& bytes = sources.builtIn["AOTDlls/" + kImageNames[i]];
        EXPECT_EQ(images[i].size, bytes.size());
        // Computed from the source bytes with zlib, which shows that the supplement got the same
        // content and not just the same length.
        EXPECT_EQ(images[i].crc32, crc32(0, bytes.data(), static_cast<uInt>(bytes.size())));
        EXPECT_EQ(images[i].mode, MetadataMode::SuperSet);
        EXPECT_EQ(images[i].result, engine::MetadataLoadResult::Ok) << "each library has an image of its own";
        // The image is searched as text for the line with its own assembly name, which would catch
        // an image stored under another library's name.
        const std::string text(bytes.begin(), bytes.end());
        EXPECT_NE(text.find("assembly: " + kImageNames[i] + "\n"), std::string::npos) << text;
    }
}

TEST_F(TryPatchAotDllsTest, WithoutHotCodeRuntimeNoImageIsRead) {
    AddBuiltImages();
    // The images are there, so an empty list of reads is down to the flag.
    sources.hotCodeRuntime = false;
    engine::LogCapture log;
    loader.TryPatchAotDlls();
    EXPECT_TRUE(sources.reads.empty());
    EXPECT_TRUE(log.Messages().empty());
    EXPECT_TRUE(MetadataSupplement::images().empty());
}

TEST_F(TryPatchAotDllsTest, AMissingImageEndsTheStepThere) {
    AddBuiltImages();
    sources.builtIn.erase("AOTDlls/Json.dll");
    EXPECT_THROW(loader.TryPatchAotDlls(), engine::FileNotFoundException);
    // The failed read is recorded as well, which makes the missing image the last entry.
    EXPECT_EQ(sources.reads.back(), "AOTDlls/Json.dll") << "no image after the missing one is read";
    // Json.dll is at index 3, so App.dll, Tween.dll and VelaFramework.dll were supplemented before
    // it and stay so.
    EXPECT_EQ(MetadataSupplement::images().size(), 3u);
}

TEST_F(TryPatchAotDllsTest, TheSupplementsResultIsNotLookedAt) {
    // Two libraries with the same image: the second is refused as already
    // loaded, and start-up goes on.
    AddBuiltImages();
    // StdLib.dll at index 7 repeats App.dll at index 0, and Tween.dll at index 1 becomes empty.
    // These are the two positions checked below.
    sources.builtIn["AOTDlls/StdLib.dll"] = sources.builtIn["AOTDlls/App.dll"];
    sources.builtIn["AOTDlls/Tween.dll"] = {};
    EXPECT_NO_THROW(loader.TryPatchAotDlls());
    auto images = MetadataSupplement::images();
    // Still nine: an image that was turned down keeps its entry, with the reason as its result.
    ASSERT_EQ(images.size(), 9u);
    EXPECT_EQ(images[1].result, engine::MetadataLoadResult::BadImage);
    EXPECT_EQ(images[7].result, engine::MetadataLoadResult::AlreadyLoaded);
}

// The text is compared exactly, including the missing space after the first full stop.
TEST(MyAOTProblem, RaisesWhenCalledAtRunTime) {
    try {
        MyAOTProblem::UsedOnlyForAOTCodeGeneration();
        ADD_FAILURE() << "it should have raised";
    } catch (const engine::InvalidOperationException& e) {
        EXPECT_STREQ(e.what(), "This method is used for AOT code generation only.Do not call it at runtime.");
    }
}

} // namespace
} // namespace vela::test
