/*
 * Reads encrypted raw files through AssetManager and Assets, once for each platform, and compares
 * the decrypted text, the exception type or the recorded package reads. SetUp builds a package, a
 * few downloaded files and the map that links logical paths to stored names. Each case then
 * switches the mode on the live AppConfig record and asks for a path. The same files serve every
 * case, so a result depends on the mode, the package kind and the map entry alone.
 */
#include "framework/assets/AssetManager.h"
#include "framework/assets/Assets.h"

#include "AssetLayerFixture.h"

#include "engine/platform/JavaRuntime.h"

#include <gtest/gtest.h>


namespace {

using vela::AssetManager;
using vela::BuiltInResType;
using vela::ResUseMode;
using vela::test::BytesText;
using vela::test::EncryptedText;

// Raw files in every resource-use mode, on Android (the package is a zip that
// only the package reader can open) and on the desktop player (a directory).
class RawFileTest : public vela::test::AssetLayerFixture,
                    public ::testing::WithParamInterface<engine::RuntimePlatform> {
protected:
    // The order matters: the base class first picks the directory package, and UsePackage replaces
    // that choice for the platform before EncryptedText and AddHotFile read Config.
    void SetUp() override {
        AssetLayerFixture::SetUp();
        engine::Application::SetPlatform(GetParam());
        UsePackage(onAndroid());
        AddAppConfig(ResUseMode::AllowHotUpdate, BuiltInResType::Versioned);
        AddPackageFile("MyRes/0a1b.txt", EncryptedText("built-in versioned"));
        AddPackageFile("MyRes/RawFiles/txts/plain.txt", EncryptedText("built-in plain"));
        AddPackageFile("MyRes/RawFiles/txts/asset2ab.txt", EncryptedText("table"));
        // Writes what AddAppConfig and AddPackageFile have collected so far; a package file added
        // after this point would not reach the disk.
        InstallPackage();
        AddHotFile("9f8e.txt", EncryptedText("downloaded"));
        // Plays the damaged file: it is present and listed in the map, but the tests expect its
        // decryption to fail with CryptographicException.
        AddHotFile("dead.txt", vela::EncryptUtility::AesEncrypt(vela::test::TextBytes("other key"),
                                                                "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA=",
                                                                vela::Config::aesIV()));
        // The flag says where the stored file lives: true for the package, false for the
        // downloaded resources. "Txts/BuiltIn.txt" is looked up as "RawFiles/txts/builtin.txt" and
        // leads to "MyRes/0a1b.txt" in the package.
        AssetManager::SetVersionedResMap({
            {"RawFiles/txts/builtin.txt", {true, "0a1b.txt"}},
            {"RawFiles/txts/hot.txt", {false, "9f8e.txt"}},
            {"RawFiles/txts/damaged.txt", {false, "dead.txt"}},
            {"RawFiles/Txts/Asset2AB.txt", {false, "9f8e.txt"}}, // never looked up: keys are lower-cased
        });
    }

    bool onAndroid() const { return GetParam() == engine::RuntimePlatform::Android; }

    // Changes the loaded record in place, without touching the package file. It takes plain ints
    // so that cases can also pass values outside the enumerations, such as mode 7 or package kind
    // 9.
    static void SetMode(int mode, int type) {
        auto config = vela::AppConfig::Instance();
        config->resUseMode = static_cast<ResUseMode>(mode);
        config->builtInResType = static_cast<BuiltInResType>(type);
    }

    // Picks the paths out of the recorded Java calls, in call order. Calls are matched by class
    // name, so the string must keep exactly this spelling or the list comes back empty.
    static std::vector<std::string> PackageReads() {
        std::vector<std::string> paths;
        for (auto& call : engine::JavaRuntime::CallsOf("com.velaframewrok.MyAsset"))
            if (call.methodName == "GetBytes") paths.push_back(call.args.at(0).AsString());
        return paths;
    }
};

TEST_P(RawFileTest, ReadsEachModesFileAndDecryptsIt) {
    const int hot = 2, builtIn = 1;
    const int noVersion = 0, versioned = 1, empty = 2;
    struct Case {
        const char* name;
        int mode, type;
        const char* loadPath;
        const char* content;            // expected plain text
        const char* androidPackagePath; // read through the package reader on Android
    };
    // Hot update consults the map whatever the package kind, and so does built-in mode for the
    // versioned and empty kinds. Only the unversioned kind goes without it: "Txts/Plain.txt" has
    // no map entry and is read straight from "MyRes/RawFiles/txts/plain.txt".
    const Case cases[] = {
        {"hot update, built-in entry", hot, versioned, "Txts/BuiltIn.txt", "built-in versioned", "MyRes/0a1b.txt"},
        {"hot update, downloaded entry", hot, versioned, "Txts/Hot.txt", "downloaded", nullptr},
        {"hot update ignores the package kind", hot, noVersion, "txts/HOT.TXT", "downloaded", nullptr},
        {"built-in, versioned package", builtIn, versioned, "Txts/BuiltIn.txt", "built-in versioned", "MyRes/0a1b.txt"},
        {"built-in, empty package kind reads versioned names", builtIn, empty, "Txts/BuiltIn.txt",
         "built-in versioned", "MyRes/0a1b.txt"},
        {"built-in, unversioned package", builtIn, noVersion, "Txts/Plain.txt", "built-in plain",
         "MyRes/RawFiles/txts/plain.txt"},
        {"the table's key is lower-cased", builtIn, noVersion, "Txts/Asset2AB.txt", "table",
         "MyRes/RawFiles/txts/asset2ab.txt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetMode(c.mode, c.type);
        // Drops the calls of the case before, so that PackageReads returns only this case's reads.
        engine::JavaRuntime::ClearCalls();
        EXPECT_EQ(BytesText(AssetManager::GetBytes(c.loadPath)), c.content);
        std::vector<std::string> expected;
        // The list stays empty on the desktop player, which reads its directory without the Java
        // bridge, and for downloaded files on both platforms.
        if (onAndroid() && c.androidPackagePath) expected.push_back(c.androidPackagePath);
        EXPECT_EQ(PackageReads(), expected);
    }
}

// Names the exception types for the case table, because EXPECT_THROW needs its type at compile
// time and cannot take it from a table field.
enum class Raised { NotSupported, KeyNotFound, Cryptographic, ReadError };

void ExpectRaised(Raised raised, const std::string& loadPath) {
    switch (raised) {
        case Raised::NotSupported: EXPECT_THROW(AssetManager::GetBytes(loadPath), engine::NotSupportedException); break;
        case Raised::KeyNotFound: EXPECT_THROW(AssetManager::GetBytes(loadPath), engine::KeyNotFoundException); break;
        case Raised::Cryptographic: EXPECT_THROW(AssetManager::GetBytes(loadPath), engine::CryptographicException); break;
        // A missing file: IOError from the disk, the bridge's error from the package.
        case Raised::ReadError: EXPECT_THROW(AssetManager::GetBytes(loadPath), engine::Exception); break;
    }
}

TEST_P(RawFileTest, FailuresRaiseTheirErrors) {
    struct Case {
        const char* name;
        int mode, type;
        const char* loadPath;
        Raised raised;
    };
    // The unknown package kind is paired with built-in mode, since hot update ignores the kind and
    // would not notice the 9.
    const Case cases[] = {
        {"editor-asset mode", 0, 1, "Txts/Hot.txt", Raised::NotSupported},
        {"unknown mode", 7, 1, "Txts/Hot.txt", Raised::NotSupported},
        {"unknown package kind", 1, 9, "Txts/BuiltIn.txt", Raised::NotSupported},
        {"path not in the map", 2, 1, "Txts/Missing.txt", Raised::KeyNotFound},
        {"upper-case map key is never found", 2, 1, "RawFiles/Txts/Asset2AB.txt", Raised::KeyNotFound},
        {"wrong key", 2, 1, "Txts/Damaged.txt", Raised::Cryptographic},
        // Built-in mode reads only the package, even for a downloaded entry.
        {"built-in mode, entry only downloaded", 1, 1, "Txts/Hot.txt", Raised::ReadError},
        {"built-in unversioned, file absent", 1, 0, "Txts/None.txt", Raised::ReadError},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetMode(c.mode, c.type);
        ExpectRaised(c.raised, c.loadPath);
    }
}

// A raw file the game can do without: asked for with Exists or TryGet*, its
// absence is an answer instead of an exception; a listed file that is
// damaged still throws, in every mode.
TEST_P(RawFileTest, TryGetAndExistsAnswerForAbsentFilesAndStillThrowForDamagedOnes) {
    const int editor = 0, builtIn = 1, hot = 2;
    const int noVersion = 0, versioned = 1;
    struct Case {
        const char* name;
        int mode, type;
        const char* loadPath;
        const char* content; // nullptr: absent
    };
    // In versioned mode the map decides, not the package: "Txts/Plain.txt" lies in the package but
    // has no entry, so it counts as absent. In editor-asset mode even a listed and downloaded file
    // is answered as absent.
    const Case cases[] = {
        {"hot update, listed", hot, versioned, "Txts/Hot.txt", "downloaded"},
        {"hot update, not listed", hot, versioned, "Txts/Missing.txt", nullptr},
        {"built-in versioned, listed", builtIn, versioned, "Txts/BuiltIn.txt", "built-in versioned"},
        {"built-in versioned, not listed", builtIn, versioned, "Txts/Plain.txt", nullptr},
        {"built-in unversioned, in the package", builtIn, noVersion, "Txts/PLAIN.txt", "built-in plain"},
        {"built-in unversioned, not in the package", builtIn, noVersion, "Txts/None.txt", nullptr},
        {"editor-asset mode reads no raw file", editor, versioned, "Txts/Hot.txt", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetMode(c.mode, c.type);
        EXPECT_EQ(AssetManager::Exists(c.loadPath), c.content != nullptr);
        EXPECT_EQ(vela::Assets::Exists(c.loadPath), c.content != nullptr);
        auto bytes = AssetManager::TryGetBytes(c.loadPath);
        auto text = vela::Assets::TryGetString(c.loadPath);
        // These stop the test on a mismatch, because the optionals are dereferenced below.
        ASSERT_EQ(bytes.has_value(), c.content != nullptr);
        ASSERT_EQ(text.has_value(), c.content != nullptr);
        if (c.content) {
            EXPECT_EQ(BytesText(*bytes), c.content);
            EXPECT_EQ(*text, c.content);
        }
    }
    SetMode(hot, versioned);
    EXPECT_THROW(vela::Assets::GetString("Txts/Missing.txt"), engine::KeyNotFoundException) << "the throwing call stays";
    // Exists does not vouch for the content: the damaged file is reported as present, and only
    // reading it throws.
    EXPECT_TRUE(vela::Assets::Exists("Txts/Damaged.txt"));
    EXPECT_THROW(vela::Assets::TryGetString("Txts/Damaged.txt"), engine::CryptographicException);
    // An unknown mode throws even from Exists, unlike editor-asset mode, which answers false.
    SetMode(7, versioned);
    EXPECT_THROW(AssetManager::Exists("Txts/Hot.txt"), engine::NotSupportedException);
}

// Each call replaces the whole map, and a lookup that failed earlier succeeds once the entry is
// there, so a miss is not remembered.
TEST_P(RawFileTest, VersionedLookupsFailUntilTheMapIsSet) {
    AssetManager::SetVersionedResMap({});
    SetMode(2, 1);
    EXPECT_THROW(AssetManager::GetBytes("Txts/Hot.txt"), engine::KeyNotFoundException);
    AssetManager::SetVersionedResMap({{"RawFiles/txts/hot.txt", {false, "9f8e.txt"}}});
    EXPECT_EQ(BytesText(AssetManager::GetBytes("Txts/Hot.txt")), "downloaded");
}

// The last argument turns the platform into the test name's suffix; googletest accepts only
// letters, digits and underscores there, and each suffix must be unique.
INSTANTIATE_TEST_SUITE_P(Platforms, RawFileTest,
                         ::testing::Values(engine::RuntimePlatform::Android, engine::RuntimePlatform::LinuxPlayer),
                         [](const auto& info) { return std::string(engine::RuntimePlatformName(info.param)); });

} // namespace
