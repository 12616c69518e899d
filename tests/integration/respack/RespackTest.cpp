// respack as its users run it: the version folder it builds, the package and
// server layouts it writes, its keys, and the one-line errors for bad input.
#include "engine/assets/AssetBundle.h"
#include "engine/assets/AssetBundleManifest.h"
#include "engine/core/File.h"
#include "framework/assets/CodeSignature.h"
#include "framework/assets/EncryptUtility.h"
#include "framework/assets/HotModuleSignature.h"
#include "framework/assets/IntegrityUtility.h"
#include "framework/core/BuildSettings.h"
#include "framework/verupdate/VersionedResManifestTxt.h"
#include "tests/support/RespackRunner.h"
#include "tests/support/SampleMedia.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <functional>
#include <map>
#include <sys/stat.h>

namespace {

using vela::test::RespackOutputValue;
using vela::test::RunRespack;

// Runs the respack command line against a small authoring tree in a temporary folder, then checks
// exit codes, printed lines and the files left on disk. SetUp writes the tree, its description and
// a spare key pair; Build turns them into a version folder, which the publish and install runs
// then take as input. Manifest, Entry and Plain read a built version back through the framework's
// own classes. The tests share state through the temporary folder, so a test that changes the tree
// or description must do so before the build that should see it.
class RespackTest : public ::testing::Test {
protected:
    // The pair made here in keys/ is not the one Build signs with. Tests use it as a key the build
    // settings do not trust, and as an existing pair that keygen must not overwrite. A failed
    // assertion here makes GoogleTest skip the test body.
    void SetUp() override {
        MakeTree();
        ASSERT_EQ(Respack({"keygen", "--out", dir.Sub("keys")}).exitCode, 0);
    }

    // A small tree: two raw files (one a hot module), a bundle of two assets,
    // the shader and font-material bundles, and its description.
    void MakeTree() {
        Write("tree/RawFiles/Txts/Hello.txt", "hello");
        // The literal is split after \x7f because a hex escape takes every hex digit that follows
        // it. Joined, the E of ELF would be read as part of the escape and the first byte would be
        // lost.
        Write("tree/RawFiles/HotDlls/Game.dll.bytes", "\x7f" "ELF module bytes");
        Write("tree/Assets/UI/Common/Notes.txt", "notes");
        engine::File::WriteAllBytes(dir.Sub("tree/Assets/UI/Common/Btn.png"), vela::test::MakePng(2, 2));
        Write("tree/Assets/Shaders/AllShader/Basic.shader", R"({"name": "Vela/Basic"})");
        Write("tree/Assets/TMPAssets/Materials/Font.mat", R"({"shader": "Vela/Basic"})");
        // The description lists UI/Common alone, with the shader bundle as its dependency. The
        // shader and font-material bundles are still expected in the built version, so a test that
        // replaces the bundle list does not remove those two.
        vela::test::WriteDescription(dir.Sub("desc.json"), "GP", "1.0.1",
                                     R"([{"name": "UI/Common", "dependencies": ["Shaders/AllShader"]}])");
    }

    // Creates the parent folders first, so a test can name a path in a folder that does not exist
    // yet. Calling it on an existing path replaces the text, which is how tests swap desc.json or
    // AppConfig.asset between runs.
    void Write(const std::string& relative, const std::string& text) {
        engine::Directory::CreateDirectory(engine::Path::GetDirectoryName(dir.Sub(relative)));
        engine::File::WriteAllText(dir.Sub(relative), text);
    }
    // Counts up before each run so that every run gets its own log: keygen in SetUp writes
    // respack-1.log and the first build of a test respack-2.log. A test can then search one run's
    // output without finding lines from an earlier one.
    vela::test::RespackResult Respack(const std::vector<std::string>& args) {
        return RunRespack(args, dir.Sub("respack-" + std::to_string(++runs) + ".log"));
    }
    // The fixed --time keeps the manifest the same from run to run, which the exact comparisons
    // need. Extra arguments go last because a repeated option replaces the earlier one: an extra
    // --signing-key wins over the development key. The result is returned unchecked, so tests of
    // failing builds can use this too.
    vela::test::RespackResult Build(const std::string& out, std::vector<std::string> extra = {}) {
        std::vector<std::string> args{"build", "--desc", dir.Sub("desc.json"), "--tree", dir.Sub("tree"), "--out", dir.Sub(out),
                                      "--signing-key", kDevKey, "--time", "1700000000"};
        args.insert(args.end(), extra.begin(), extra.end());
        return Respack(args);
    }
    // Reads the manifest from the version folder on each call and does not check that the build
    // succeeded, so callers assert the exit code first.
    std::shared_ptr<vela::VersionedResManifestTxt> Manifest(const std::string& out) {
        auto manifest = std::make_shared<vela::VersionedResManifestTxt>();
        manifest->ReadFromPath(dir.Sub(out + "/VersionedResManifest.txt"));
        return manifest;
    }
    // Compares the whole path exactly and gives null when nothing matches. Callers dereference the
    // result at once, so they must spell the path as the manifest does, with the part below
    // RawFiles in lower case: RawFiles/Txts/Hello.txt is found as RawFiles/txts/hello.txt.
    std::shared_ptr<vela::VersionedRes> Entry(const vela::VersionedResManifestTxt& manifest, const std::string& path) {
        for (auto& e : *manifest.GetResList())
            if (e->filePath() == path) return e;
        return nullptr;
    }
    // Finds the stored file by its versioned name and decrypts it with the development key and IV.
    // It therefore suits raw files of versions built without --settings; a version built with its
    // own settings has to be decrypted with those.
    engine::Bytes Plain(const std::string& out, const vela::VersionedRes& entry) {
        const auto& settings = vela::BuildSettings::Instance();
        return vela::EncryptUtility::AesDecrypt(engine::File::ReadAllBytes(dir.Sub(out + "/" + entry.versionedFileName())),
                                                settings.aesKey(), settings.aesIV());
    }

    // The development pair, whose public key the development build settings trust.
    const std::string kDevKey = std::string(VELA_SOURCE_DIR) + "/config/dev-keys/hot-code-signing.key";
    vela::test::TempDir dir;
    int runs = 0;
};

TEST_F(RespackTest, BuildsAVersionFolderOfVersionedFilesAndTheirManifest) {
    // This file lies outside each bundle folder. It must cause a warning and not a failure, and
    // the exact path list further down shows that it stays out of the version.
    Write("tree/Assets/Loose/Left.txt", "in no bundle");
    auto built = Build("v1");
    ASSERT_EQ(built.exitCode, 0) << built.output;
    EXPECT_NE(built.output.find("respack: warning: not in any bundle, left out: Assets/Loose/Left.txt"), std::string::npos)
        << built.output;

    auto manifest = Manifest("v1");
    auto summary = manifest->GetSummary();
    // GP and 1.0.1 are the values MakeTree gave to the description, and 1700000000 is the --time
    // that Build passes. With the clock's time this exact comparison could not hold.
    EXPECT_EQ(summary->CombineLine(), "main;0a1b2c3;Android;1700000000;GP;1.0.0;1.0.1;1700000000");
    std::vector<std::string> paths;
    for (auto& e : *manifest->GetResList()) {
        SCOPED_TRACE(e->filePath());
        paths.push_back(e->filePath());
        // Size, MD5 and CRC32 are checked against the bytes as stored, which for raw files means
        // after encryption. The entry of hello.txt thus describes the encrypted file, not the five
        // bytes of "hello".
        engine::Bytes stored = engine::File::ReadAllBytes(dir.Sub("v1/" + e->versionedFileName()));
        EXPECT_EQ(static_cast<int64_t>(stored.size()), e->size());
        EXPECT_EQ(vela::IntegrityUtility::CalcMD5(stored), e->md5());
        EXPECT_EQ(vela::IntegrityUtility::CalcCrc32(stored), e->crc32());
    }
    // Comparing whole vectors checks the order and rules out extra entries. The order is by byte
    // value, so the capital A of AssetBundles/AssetBundles comes before the lower-case bundle
    // names. That entry, the .sig file and asset2ab.txt have no source file in the tree: the build
    // makes them.
    EXPECT_EQ(paths, (std::vector<std::string>{
                         "AssetBundles/AssetBundles", "AssetBundles/shaders/allshader.vbundle",
                         "AssetBundles/tmpassets/materials.vbundle", "AssetBundles/ui/common.vbundle",
                         "RawFiles/hotdlls/game.dll.bytes", "RawFiles/hotdlls/game.dll.bytes.sig",
                         "RawFiles/txts/asset2ab.txt", "RawFiles/txts/hello.txt"}));

    // Raw files are encrypted with the build's key; the table maps load paths to bundles.
    auto hello = Plain("v1", *Entry(*manifest, "RawFiles/txts/hello.txt"));
    EXPECT_EQ(std::string(hello.begin(), hello.end()), "hello");
    auto table = Plain("v1", *Entry(*manifest, "RawFiles/txts/asset2ab.txt"));
    // Each row holds the load path, the bundle and the asset's name inside the bundle.
    // Assets/UI/Common/Btn.png loads as UI/Common/Btn.png from ui/common.vbundle. The source case
    // is kept in the first and last columns and lowered in the bundle name, and no newline follows
    // the last row.
    EXPECT_EQ(std::string(table.begin(), table.end()),
              "Shaders/AllShader/Basic.shader;shaders/allshader.vbundle;Assets/Shaders/AllShader/Basic.shader\n"
              "TMPAssets/Materials/Font.mat;tmpassets/materials.vbundle;Assets/TMPAssets/Materials/Font.mat\n"
              "UI/Common/Btn.png;ui/common.vbundle;Assets/UI/Common/Btn.png\n"
              "UI/Common/Notes.txt;ui/common.vbundle;Assets/UI/Common/Notes.txt");

    // The hot module carries a signature of its plain bytes that the public key checks.
    auto module = Plain("v1", *Entry(*manifest, "RawFiles/hotdlls/game.dll.bytes"));
    // The signature is stored as a raw file too, so it is encrypted like the module and both must
    // be decrypted before they are verified.
    auto signature = Plain("v1", *Entry(*manifest, vela::HotModuleSignaturePath("RawFiles/hotdlls/game.dll.bytes")));
    auto publicKey = vela::CodeSignature::FromHex(vela::BuildSettings::Instance().hotCodeSigningPublicKey());
    EXPECT_TRUE(vela::CodeSignature::Verify(publicKey, module, signature));

    // Bundles load, and the manifest bundle knows every bundle's dependencies.
    auto ui = engine::AssetBundle::LoadFromFile(dir.Sub("v1/" + Entry(*manifest, "AssetBundles/ui/common.vbundle")->versionedFileName()));
    ASSERT_TRUE(ui);
    EXPECT_EQ(ui->GetAllAssetNames(), (std::vector<std::string>{"Assets/UI/Common/Btn.png", "Assets/UI/Common/Notes.txt"}));
    ui->Unload(true);
    auto deps = engine::AssetBundle::LoadFromFile(dir.Sub("v1/" + Entry(*manifest, "AssetBundles/AssetBundles")->versionedFileName()));
    ASSERT_TRUE(deps);
    auto abManifest = deps->LoadAsset<engine::AssetBundleManifest>("AssetBundleManifest");
    ASSERT_TRUE(abManifest);
    // The description writes the dependency as the folder name Shaders/AllShader; the manifest
    // bundle answers with the built name, in lower case and with its extension.
    EXPECT_EQ(abManifest->GetAllDependencies("ui/common.vbundle"), (std::vector<std::string>{"shaders/allshader.vbundle"}));
    deps->Unload(true);

    // The same input and time give the same version.
    ASSERT_EQ(Build("v1-again").exitCode, 0);
    // Comparing the two manifests is enough to compare the versions, because each entry carries
    // the size, MD5 and CRC32 of its stored file. A change in the encrypted bytes of one file
    // would show up here.
    EXPECT_EQ(engine::File::ReadAllText(dir.Sub("v1/VersionedResManifest.txt")),
              engine::File::ReadAllText(dir.Sub("v1-again/VersionedResManifest.txt")));
}

TEST_F(RespackTest, PublishesUnderTheChannelWithAnOfferAndInstallsIntoAPackage) {
    ASSERT_EQ(Build("v1").exitCode, 0);
    auto manifest = Manifest("v1");
    // The offer starts with a force part and no hot part, so publishing has to add one without
    // losing the other. The offer file is named in lower case, gp.json, while the resource folder
    // keeps the channel's own spelling, GP.
    Write("www/_offers/gp.json", R"({"force": {"update_version": "1.1.0", "update_type": 1, "reward": {}, "notice_info": "n"}})");
    auto published = Respack({"publish", "--version", dir.Sub("v1"), "--server-root", dir.Sub("www")});
    ASSERT_EQ(published.exitCode, 0) << published.output;

    const std::string md5Ver = RespackOutputValue(published.output, "md5_ver");
    const std::string md5Pro = RespackOutputValue(published.output, "md5_pro");
    engine::Bytes manifestBytes = engine::File::ReadAllBytes(dir.Sub("v1/VersionedResManifest.txt"));
    // md5_ver is the manifest's name on the server, made from the MD5 of its bytes plus .txt, and
    // md5_pro is the CRC32 of the same bytes as a decimal number. Changing one byte of the
    // manifest therefore changes its name.
    EXPECT_EQ(md5Ver, vela::IntegrityUtility::CalcMD5(manifestBytes) + ".txt");
    EXPECT_EQ(md5Pro, std::to_string(vela::IntegrityUtility::CalcCrc32(manifestBytes)));
    EXPECT_EQ(engine::File::ReadAllBytes(dir.Sub("www/GP/" + md5Ver)), manifestBytes);
    for (auto& e : *manifest->GetResList()) EXPECT_TRUE(engine::File::Exists(dir.Sub("www/GP/" + e->versionedFileName())));

    auto offer = nlohmann::json::parse(engine::File::ReadAllText(dir.Sub("www/_offers/gp.json")));
    // JSON equality covers the whole object, so a further key under "hot" would fail this as much
    // as a wrong value.
    EXPECT_EQ(offer["hot"], (nlohmann::json{{"hot_version", "1.0.1"}, {"md5_ver", md5Ver}, {"md5_pro", md5Pro}}));
    EXPECT_EQ(offer["force"]["update_version"], "1.1.0") << "other offers are kept";
    // The answer a static server gives for the channel's folder: the whole offer, as the service sends it.
    auto answer = nlohmann::json::parse(engine::File::ReadAllText(dir.Sub("www/_answers/GP.json")));
    EXPECT_EQ(answer, (nlohmann::json{{"code", 1000}, {"data", {{"force", offer["force"]}, {"hot", offer["hot"]}}}}));

    // Publishing again keeps what is there; a different file under a taken name is a clash.
    auto again = Respack({"publish", "--version", dir.Sub("v1"), "--server-root", dir.Sub("www")});
    ASSERT_EQ(again.exitCode, 0);
    EXPECT_NE(again.output.find("0 files copied"), std::string::npos) << again.output;
    auto entry = Entry(*manifest, "RawFiles/txts/hello.txt");
    // Changes the server's copy and leaves the v1 folder alone, so the next publish finds other
    // bytes under the same name, while the install below still works from an intact version.
    engine::File::WriteAllText(dir.Sub("www/GP/" + entry->versionedFileName()), "tampered");
    auto clash = Respack({"publish", "--version", dir.Sub("v1"), "--server-root", dir.Sub("www")});
    EXPECT_EQ(clash.exitCode, 1);
    EXPECT_NE(clash.output.find("respack: name clash on the server"), std::string::npos) << clash.output;

    Write("package/Resources/AppConfig.asset", R"({"type": "AppConfig", "data": {"channel": "GP", "builtInResType": 0}})");
    // A leftover from an earlier install: installing must replace the contents of MyRes, not add
    // to them.
    Write("package/MyRes/stale.bin", "from an older build");
    auto installed = Respack({"install", "--version", dir.Sub("v1"), "--package", dir.Sub("package")});
    ASSERT_EQ(installed.exitCode, 0) << installed.output;
    EXPECT_FALSE(engine::File::Exists(dir.Sub("package/MyRes/stale.bin")));
    EXPECT_EQ(engine::File::ReadAllBytes(dir.Sub("package/MyRes/VersionedResManifest.txt")), manifestBytes);
    for (auto& e : *manifest->GetResList()) EXPECT_TRUE(engine::File::Exists(dir.Sub("package/MyRes/" + e->versionedFileName())));
    auto record = nlohmann::json::parse(engine::File::ReadAllText(dir.Sub("package/Resources/AppConfig.asset")));
    // The install switches builtInResType from 0 to 1 in the existing record and leaves the
    // channel beside it as it was.
    EXPECT_EQ(record["data"]["builtInResType"], 1);
    EXPECT_EQ(record["data"]["channel"], "GP");
}

// Players refuse a signed manifest made for another channel, so a version
// published for another channel names that channel and is signed again.
TEST_F(RespackTest, PublishingForAnotherChannelNamesItInTheManifestAndSignsItAgain) {
    ASSERT_EQ(Build("v1").exitCode, 0);
    auto unsigned_ = Respack({"publish", "--version", dir.Sub("v1"), "--server-root", dir.Sub("www"), "--channel", "dev"});
    EXPECT_EQ(unsigned_.exitCode, 1);
    EXPECT_NE(unsigned_.output.find("respack: publishing for another channel than the version's rewrites the manifest, which "
                                    "must be signed again: give --signing-key"),
              std::string::npos)
        << unsigned_.output;
    // The refusal has to come before the offer is written, or players of the dev channel would be
    // pointed at a manifest that was never published.
    EXPECT_FALSE(engine::File::Exists(dir.Sub("www/_offers/dev.json")));

    auto published = Respack(
        {"publish", "--version", dir.Sub("v1"), "--server-root", dir.Sub("www"), "--channel", "dev", "--signing-key", kDevKey});
    ASSERT_EQ(published.exitCode, 0) << published.output;
    const std::string md5Ver = RespackOutputValue(published.output, "md5_ver");
    const engine::Bytes bytes = engine::File::ReadAllBytes(dir.Sub("www/dev/" + md5Ver));
    vela::VersionedResManifestTxt manifest;
    manifest.ReadFromBytes(bytes);
    EXPECT_EQ(manifest.GetSummary()->channel(), "dev");
    EXPECT_EQ(manifest.GetSummary()->resVersion(), Manifest("v1")->GetSummary()->resVersion());
    const std::string publicKey = vela::BuildSettings::Instance().hotCodeSigningPublicKey();
    // The signature lies beside the manifest under the same name plus .sig and covers the
    // manifest's exact bytes. It is checked against the bytes read from the server folder, since
    // the rewritten manifest differs from the one in v1.
    EXPECT_TRUE(vela::CodeSignature::Verify(vela::CodeSignature::FromHex(publicKey), bytes,
                                            engine::File::ReadAllBytes(dir.Sub("www/dev/" + md5Ver + ".sig"))));
}

TEST_F(RespackTest, RepublishingAnOlderVersionUnderAHigherOneIsTheRollback) {
    ASSERT_EQ(Build("v1").exitCode, 0);
    auto published = Respack({"publish", "--version", dir.Sub("v1"), "--server-root", dir.Sub("www")});
    ASSERT_EQ(published.exitCode, 0) << published.output;

    // Versions that must be refused for republishing 1.0.1: the same version, a lower one and a
    // text that is no version. Each run gets a valid signing key, so the version is the reason for
    // the refusal.
    struct Refused {
        const char* asVersion;
        const char* line;
    } refused[] = {
        {"1.0.1", "respack: --as-version 1.0.1 is not higher than the version 1.0.1 it republishes"},
        {"1.0", "respack: --as-version 1.0 is not higher than the version 1.0.1 it republishes"},
        {"one", "respack: --as-version needs a version text"},
    };
    for (const Refused& r : refused) {
        SCOPED_TRACE(r.asVersion);
        auto run = Respack({"publish", "--version", dir.Sub("v1"), "--server-root", dir.Sub("www"), "--as-version", r.asVersion, "--signing-key", kDevKey});
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_NE(run.output.find(r.line), std::string::npos) << run.output;
    }

    auto rolled = Respack({"publish", "--version", dir.Sub("v1"), "--server-root", dir.Sub("www"), "--as-version", "1.0.2", "--signing-key", kDevKey});
    ASSERT_EQ(rolled.exitCode, 0) << rolled.output;
    const std::string md5Ver = RespackOutputValue(rolled.output, "md5_ver");
    EXPECT_NE(md5Ver, RespackOutputValue(published.output, "md5_ver")) << "a new manifest under a new name";
    vela::VersionedResManifestTxt republished;
    republished.ReadFromPath(dir.Sub("www/GP/" + md5Ver));
    EXPECT_EQ(republished.GetSummary()->resVersion(), "1.0.2");
    auto original = Manifest("v1");
    ASSERT_EQ(republished.GetResList()->size(), original->GetResList()->size());
    // The entries keep their order and versioned names, so the republished manifest points at
    // resource files that already lie in www/GP. This is why the run copies a single file.
    for (size_t i = 0; i < original->GetResList()->size(); ++i)
        EXPECT_EQ((*republished.GetResList())[i]->versionedFileName(), (*original->GetResList())[i]->versionedFileName());
    EXPECT_NE(rolled.output.find("1 files copied"), std::string::npos) << "only the manifest is new: " << rolled.output;
    auto offer = nlohmann::json::parse(engine::File::ReadAllText(dir.Sub("www/_offers/gp.json")));
    EXPECT_EQ(offer["hot"]["hot_version"], "1.0.2");
    EXPECT_EQ(offer["hot"]["md5_ver"], md5Ver);
    auto answer = nlohmann::json::parse(engine::File::ReadAllText(dir.Sub("www/_answers/GP.json")));
    EXPECT_EQ(answer["data"]["hot"], offer["hot"]) << "the static answer follows the offer";

    // The offer now names 1.0.2: a second rollback must go higher still.
    auto lower = Respack({"publish", "--version", dir.Sub("v1"), "--server-root", dir.Sub("www"), "--as-version", "1.0.2", "--signing-key", kDevKey});
    EXPECT_EQ(lower.exitCode, 1);
    EXPECT_NE(lower.output.find("is not higher than the offered version 1.0.2"), std::string::npos) << lower.output;
}

TEST_F(RespackTest, PublishingALowerVersionThanTheOfferedOneIsRefusedUnlessAskedFor) {
    ASSERT_EQ(Build("v1").exitCode, 0);
    // Build reads desc.json at the time of the call, so rewriting it here makes v0 a lower version
    // and leaves the v1 built above as it is.
    vela::test::WriteDescription(dir.Sub("desc.json"), "GP", "1.0.0",
                                 R"([{"name": "UI/Common", "dependencies": ["Shaders/AllShader"]}])");
    ASSERT_EQ(Build("v0").exitCode, 0);
    ASSERT_EQ(Respack({"publish", "--version", dir.Sub("v1"), "--server-root", dir.Sub("www")}).exitCode, 0);
    // Reads the offer file again on every call, so the same lambda shows the state before and
    // after the later publishes.
    auto offered = [&] {
        return nlohmann::json::parse(engine::File::ReadAllText(dir.Sub("www/_offers/gp.json")))["hot"]["hot_version"];
    };

    auto lower = Respack({"publish", "--version", dir.Sub("v0"), "--server-root", dir.Sub("www")});
    EXPECT_EQ(lower.exitCode, 1);
    EXPECT_NE(lower.output.find("respack: the version 1.0.0 is lower than the offered version 1.0.1: to roll back, "
                                "republish it under a higher one (--as-version)"),
              std::string::npos)
        << lower.output;
    EXPECT_EQ(offered(), "1.0.1") << "the live offer is untouched";
    // The same version again is no lowering.
    EXPECT_EQ(Respack({"publish", "--version", dir.Sub("v1"), "--server-root", dir.Sub("www")}).exitCode, 0);

    auto allowed = Respack({"publish", "--version", dir.Sub("v0"), "--server-root", dir.Sub("www"), "--allow-lower"});
    ASSERT_EQ(allowed.exitCode, 0) << allowed.output;
    EXPECT_EQ(offered(), "1.0.0");
}

TEST_F(RespackTest, KeygenWritesOwnBuildSettingsThatABuildEncryptsWith) {
    auto made = Respack({"keygen", "--out", dir.Sub("own"), "--settings", dir.Sub("own/settings.json")});
    ASSERT_EQ(made.exitCode, 0) << made.output;
    struct stat st {};
    ASSERT_EQ(::stat(dir.Sub("own/settings.json").c_str(), &st), 0);
    // The mask keeps the permission bits and drops the file type bits that st_mode also holds.
    // 0600 lets the owner read and write and gives nobody else access.
    EXPECT_EQ(st.st_mode & 0777, 0600u) << "the file holds the cipher key";
    auto own = vela::BuildSettings::LoadFromFile(dir.Sub("own/settings.json"));
    const auto& dev = vela::BuildSettings::Instance();
    EXPECT_NE(own.aesKey(), dev.aesKey());
    EXPECT_NE(own.aesIV(), dev.aesIV());
    std::string publicKey = engine::File::ReadAllText(dir.Sub("own/hot-code-signing.pub"));
    // The .pub file ends with a newline and the settings value does not, so one is added before
    // comparing.
    EXPECT_EQ(own.hotCodeSigningPublicKey() + "\n", publicKey);
    EXPECT_EQ(made.output.find(own.aesKey()), std::string::npos) << "no secret is printed";

    // A second run refuses before it touches the pair.
    auto again = Respack({"keygen", "--out", dir.Sub("other"), "--settings", dir.Sub("own/settings.json")});
    EXPECT_EQ(again.exitCode, 1);
    EXPECT_NE(again.output.find("respack: the build settings " + dir.Sub("own/settings.json") + " are already there"), std::string::npos)
        << again.output;
    EXPECT_FALSE(engine::File::Exists(dir.Sub("other/hot-code-signing.key")));

    // A version built with them is encrypted with their key and signed with their pair.
    auto built = Build("v-own", {"--settings", dir.Sub("own/settings.json"), "--signing-key", dir.Sub("own/hot-code-signing.key")});
    // (Build's own --signing-key, the development one, comes first and is replaced by the later one.)
    ASSERT_EQ(built.exitCode, 0) << built.output;
    auto entry = Entry(*Manifest("v-own"), "RawFiles/txts/hello.txt");
    // Decrypts with the generated key and IV directly, because Plain would use those of the
    // development settings.
    auto plain = vela::EncryptUtility::AesDecrypt(engine::File::ReadAllBytes(dir.Sub("v-own/" + entry->versionedFileName())),
                                                  own.aesKey(), own.aesIV());
    EXPECT_EQ(std::string(plain.begin(), plain.end()), "hello");
}

TEST_F(RespackTest, KeygenKeepsThePrivateKeyToItsOwnerAndRefusesToOverwrite) {
    struct stat st {};
    ASSERT_EQ(::stat(dir.Sub("keys/hot-code-signing.key").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    auto again = Respack({"keygen", "--out", dir.Sub("keys")});
    EXPECT_EQ(again.exitCode, 1);
    EXPECT_NE(again.output.find("already"), std::string::npos);
}

TEST_F(RespackTest, BadInputEndsWithOneClearLine) {
    // One way to spoil a good input: arrange damages the fresh tree or description, extra adds
    // arguments to the build, and message is a part of the expected error line. The lambdas run
    // later, inside the loop, after MakeTree has restored everything.
    struct Case {
        const char* name;
        std::function<void()> arrange;
        std::vector<std::string> extra;
        std::string message;
    } cases[] = {
        {"missing description", [&] { engine::File::Delete(dir.Sub("desc.json")); }, {}, "cannot read the description"},
        {"missing tree", [&] { std::filesystem::remove_all(dir.Sub("tree")); }, {}, "authoring tree not found"},
        {"missing field", [&] { Write("desc.json", R"({"channel": "GP"})"); }, {}, "\"appVersion\" is missing"},
        {"malformed JSON", [&] { Write("desc.json", "{\"channel\": \"GP\",\n \"appVersion\": }"); }, {},
         "desc.json: not valid JSON: parse error at line 2, column "},
        {"resource version not a version text",
         [&] { vela::test::WriteDescription(dir.Sub("desc.json"), "GP", "1.x"); }, {}, "is not a version text"},
        {"path with a space", [&] { Write("tree/RawFiles/Txts/Hello World.txt", "x"); }, {},
         "has a space, which the table format cannot hold"},
        {"raw files that differ only in case", [&] { Write("tree/RawFiles/Txts/HELLO.txt", "x"); }, {}, "name clash"},
        {"a file where the generated table goes", [&] { Write("tree/RawFiles/txts/asset2ab.txt", "x"); }, {}, "name clash"},
        {"a file in two bundles",
         [&] {
             // The folder UI contains UI/Common, so Btn.png and Notes.txt would belong to both
             // bundles.
             vela::test::WriteDescription(dir.Sub("desc.json"), "GP", "1.0.1",
                                          R"([{"name": "UI"}, {"name": "UI/Common"}])");
         },
         {}, "lies in the folders of two bundles"},
        {"a dependency that is not built",
         [&] {
             vela::test::WriteDescription(dir.Sub("desc.json"), "GP", "1.0.1",
                                          R"([{"name": "UI/Common", "dependencies": ["Nowhere"]}])");
         },
         {}, "depends on nowhere.vbundle, which is not built"},
        {"a bundle folder that is missing",
         [&] { vela::test::WriteDescription(dir.Sub("desc.json"), "GP", "1.0.1", R"([{"name": "Gone"}])"); }, {},
         "folder not found"},
        {"a bad asset", [&] { Write("tree/Assets/UI/Common/Broken.png", "not a png"); }, {}, "is not a valid Sprite"},
        {"output folder not empty", [&] { Write("out/other.txt", "x"); }, {}, "is not empty"},
        {"hot modules without a key", [] {}, {"--signing-key", "/nonexistent/key"}, "cannot read the signing key"},
        {"a key that the build settings do not trust", [] {}, {"--signing-key", dir.Sub("keys/hot-code-signing.key")},
         "does not belong to the public key of the build settings"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh tree and description for every case.
        std::filesystem::remove_all(dir.Sub("tree"));
        // One case leaves out/other.txt behind on purpose. Without this removal the cases after it
        // would fail because the folder is not empty, not for their own reason.
        std::filesystem::remove_all(dir.Sub("out"));
        // Must come before arrange, which spoils what this writes. It also writes desc.json again,
        // which some cases delete or replace.
        MakeTree();
        c.arrange();
        auto result = Build("out", c.extra);
        EXPECT_EQ(result.exitCode, 1) << result.output;
        EXPECT_NE(result.output.find("respack: "), std::string::npos) << result.output;
        EXPECT_NE(result.output.find(c.message), std::string::npos) << result.output;
        // A build that fails leaves the output as it found it: nothing half-built, no --clean needed next time.
        if (engine::File::Exists(dir.Sub("out/other.txt")))
            EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Sub("out")), {}), 1);
        else
            EXPECT_FALSE(std::filesystem::exists(dir.Sub("out")));
    }
    // Without any key the tool says how to make one.
    std::filesystem::remove_all(dir.Sub("out"));
    // Spells out the arguments instead of calling Build, which would add the development signing
    // key.
    auto unsigned_ = Respack({"build", "--desc", dir.Sub("desc.json"), "--tree", dir.Sub("tree"), "--out", dir.Sub("out")});
    EXPECT_EQ(unsigned_.exitCode, 1);
    EXPECT_NE(unsigned_.output.find("respack keygen"), std::string::npos) << unsigned_.output;
}

TEST_F(RespackTest, AFailedBuildEmptiesTheFolderItWasGivenAndTheNextRunNeedsNoClean) {
    Write("tree/Assets/UI/Common/Broken.png", "not a png");
    // The output folder exists before the build here, so a failure must leave it in place and
    // empty. In the bad-input cases where it did not exist beforehand, it must not exist
    // afterwards either.
    engine::Directory::CreateDirectory(dir.Sub("out"));
    ASSERT_EQ(Build("out").exitCode, 1);
    EXPECT_TRUE(std::filesystem::is_empty(dir.Sub("out")));
    engine::File::Delete(dir.Sub("tree/Assets/UI/Common/Broken.png"));
    EXPECT_EQ(Build("out").exitCode, 0);
}

TEST_F(RespackTest, UnknownKeysAreNamedAndChannelsThatDifferInCaseAreCaught) {
    // Holds two misspelt keys: "bundels" beside the correct "bundles", and "deps" inside a bundle.
    // Both are ignored with a warning that names them, so the build succeeds and UI/Common gets no
    // dependency from this description.
    Write("desc.json", R"({"channel": "GP", "appVersion": "1.0.0", "resVersion": "1.0.1", "branch": "main", "vcsHash": "0a1b2c3",
        "platform": "Android", "bundels": [], "bundles": [{"name": "UI/Common", "deps": []}]})");
    auto built = Build("v1");
    ASSERT_EQ(built.exitCode, 0) << built.output;
    EXPECT_NE(built.output.find("respack: warning: " + dir.Sub("desc.json") + ": unknown key \"bundels\" is ignored"), std::string::npos)
        << built.output;
    EXPECT_NE(built.output.find("bundle \"UI/Common\": unknown key \"deps\" is ignored"), std::string::npos) << built.output;

    // Players ask the version check for "gp" but fetch files from the folder their AppConfig names.
    auto published = Respack({"publish", "--version", dir.Sub("v1"), "--server-root", dir.Sub("www")});
    ASSERT_EQ(published.exitCode, 0) << published.output;
    EXPECT_NE(published.output.find("respack: warning: the channel \"GP\" has capital letters"), std::string::npos) << published.output;

    // "gp" and "GP" differ only in case, which stops the install with an error before a manifest
    // reaches MyRes.
    Write("package/Resources/AppConfig.asset", R"({"type": "AppConfig", "data": {"channel": "gp", "builtInResType": 0}})");
    auto refused = Respack({"install", "--version", dir.Sub("v1"), "--package", dir.Sub("package")});
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_NE(refused.output.find("respack: the package's AppConfig channel \"gp\""), std::string::npos) << refused.output;
    EXPECT_NE(refused.output.find("only in case"), std::string::npos) << refused.output;
    EXPECT_FALSE(engine::File::Exists(dir.Sub("package/MyRes/VersionedResManifest.txt")));

    // An entirely different channel name gives a warning and the install goes ahead, unlike the
    // case-only difference above.
    Write("package/Resources/AppConfig.asset", R"({"type": "AppConfig", "data": {"channel": "dev", "builtInResType": 0}})");
    auto other = Respack({"install", "--version", dir.Sub("v1"), "--package", dir.Sub("package")});
    EXPECT_EQ(other.exitCode, 0) << other.output;
    EXPECT_NE(other.output.find("respack: warning: the package's AppConfig channel \"dev\" is not the version's \"GP\""),
              std::string::npos)
        << other.output;
}

} // namespace
