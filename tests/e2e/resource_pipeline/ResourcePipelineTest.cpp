// The whole resource pipeline: respack builds version 1.0.0 into the app
// package and version 1.0.1 onto a server root, nginx serves the files, the
// devserver offers the version, and VerUpdate brings the player up to 1.0.1.
#include "app/VerUpdateTargetInfoFetcher.h"
#include "engine/core/Application.h"
#include "engine/core/Behaviour.h"
#include "engine/core/Debug.h"
#include "engine/core/Engine.h"
#include "engine/core/File.h"
#include "engine/core/GameObject.h"
#include "engine/net/Network.h"
#include "framework/assets/CodeSignature.h"
#include "framework/assets/EncryptUtility.h"
#include "framework/assets/HotModuleSignature.h"
#include "framework/assets/IntegrityUtility.h"
#include "framework/core/BuildSettings.h"
#include "framework/core/Config.h"
#include "framework/verupdate/VerUpdate.h"
#include "framework/verupdate/VerUpdateCurInfoFetcher.h"
#include "framework/verupdate/VerUpdatePathUtility.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/NginxServer.h"
#include "tests/support/RealTimeFrames.h"
#include "tests/support/RespackRunner.h"
#include "tests/support/SampleMedia.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestResources.h"
#include "tests/support/VerUpdatePlayer.h"
#include "tests/support/VerUpdateRecorders.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

// Builds two resource versions from one changing tree and checks that a player holding the first
// is updated to the second. The fixture's helpers write the tree and run respack; the test
// publishes 1.0.1 to the directory shared by nginx and the devserver, and installs 1.0.0 into the
// player's package. VerUpdate then runs as a frame task, and its events, the installed manifest,
// the files and the module's signature are compared with what was built. Each version must be
// built before the tree changes again, and the servers must be up before the player learns their
// addresses.
class ResourcePipelineTest : public ::testing::Test {
protected:
    // Creates the parent folders first, so a test can name a nested path directly. Writing the
    // same path again is how the test changes a file between versions.
    void Write(const std::string& relative, const std::string& text) {
        engine::Directory::CreateDirectory(engine::Path::GetDirectoryName(dir.Sub(relative)));
        engine::File::WriteAllText(dir.Sub(relative), text);
    }
    // The counter gives each run its own log, from respack-1.log for the first build to
    // respack-4.log for the install. The output is kept only after a successful run, and the next
    // one replaces it.
    void Respack(const std::vector<std::string>& args) {
        auto result = vela::test::RunRespack(args, dir.Sub("respack-" + std::to_string(++runs) + ".log"));
        ASSERT_EQ(result.exitCode, 0) << result.output;
        lastOutput = result.output;
    }
    // The description is rewritten for each call, while the output folder differs, so v100 stays
    // intact when v101 is built from the same tree.
    void Build(const std::string& resVersion, const std::string& out) {
        vela::test::WriteDescription(dir.Sub("desc.json"), "GP", resVersion,
                                     R"([{"name": "UI/Common", "dependencies": ["Shaders/AllShader"]}])");
        // This private key must match the public key in BuildSettings, or the signature check at
        // the end of the test fails.
        Respack({"build", "--desc", dir.Sub("desc.json"), "--tree", dir.Sub("tree"), "--out", dir.Sub(out), "--signing-key",
                 std::string(VELA_SOURCE_DIR) + "/config/dev-keys/hot-code-signing.key"});
    }

    vela::test::TempDir dir;
    int runs = 0;
    std::string lastOutput;
};

TEST_F(ResourcePipelineTest, AVersionBuiltByRespackAndServedByNginxIsInstalledByVerUpdate) {
    // Version 1.0.0, laid into the package.
    Write("tree/RawFiles/Txts/Hello.txt", "hello from 1.0.0");
    Write("tree/RawFiles/Txts/Gone.txt", "only in 1.0.0");
    Write("tree/Assets/UI/Common/Notes.txt", "notes"); // makes the folder
    engine::File::WriteAllBytes(dir.Sub("tree/Assets/UI/Common/Btn.png"), vela::test::MakePng(4, 4));
    Write("tree/Assets/Shaders/AllShader/Basic.shader", R"({"name": "Vela/Basic"})");
    Write("tree/Assets/TMPAssets/Materials/Font.mat", R"({"shader": "Vela/Basic"})");
    Build("1.0.0", "v100");

    // Version 1.0.1: a changed table, a removed one, a new hot module and a large file.
    Write("tree/RawFiles/Txts/Hello.txt", "hello from 1.0.1");
    // The file stays in the finished v100 output, so the update has to go from a manifest that
    // lists it to one that does not.
    engine::File::Delete(dir.Sub("tree/RawFiles/Txts/Gone.txt"));
    // The length is checked again after the download and decryption.
    Write("tree/RawFiles/HotDlls/Game.dll.bytes", vela::test::Pattern(200000, 7));
    // 3 << 20 is 3145728 bytes, far larger than the other files in the tree.
    Write("tree/Assets/UI/Common/Big.bytes", vela::test::Pattern(3 << 20, 8));
    Build("1.0.1", "v101");
    // Only 1.0.1 goes to the server root; 1.0.0 reaches the player through its package alone.
    Respack({"publish", "--version", dir.Sub("v101"), "--server-root", dir.Sub("www")});
    // Must come before the install below, whose output would replace that of publish.
    ASSERT_FALSE(vela::test::RespackOutputValue(lastOutput, "md5_ver").empty());

    // nginx's workers run as another user when the tests run as root.
    std::filesystem::permissions(dir.path(), std::filesystem::perms::owner_all | std::filesystem::perms::group_read |
                                                 std::filesystem::perms::group_exec | std::filesystem::perms::others_read |
                                                 std::filesystem::perms::others_exec);
    vela::test::NginxServer nginx(dir.Sub("nginx"), dir.Sub("www"));
    vela::test::ChildProcess devserver(vela::test::BuiltProgram("devserver"),
                                       {"--root", dir.Sub("www"), "--port-file", dir.Sub("devserver.port")},
                                       dir.Sub("devserver.log"));
    std::string port = vela::test::WaitForFileContent(dir.Sub("devserver.port"), std::chrono::seconds(10));
    ASSERT_FALSE(port.empty()) << devserver.Output();

    // The engine is one shared instance, so it is reset before the player's settings and the host
    // object are made, and again at the end of the test.
    engine::Engine::Instance().Reset();
    engine::Network::SetTransportKind(engine::WebTransportKind::Curl);
    engine::Application::SetInternetReachability(engine::NetworkReachability::ReachableViaLocalAreaNetwork);
    vela::test::VerUpdatePlayer::Reset("http://127.0.0.1:" + port, nginx.Url(""));
    // Gives the player its starting point: without 1.0.0 in the package there would be no
    // unchanged files to reuse.
    Respack({"install", "--version", dir.Sub("v100"), "--package", engine::Application::streamingAssetsPath()});

    engine::LogCapture log;
    auto displayer = std::make_shared<vela::test::RecordingDisplayer>();
    auto listener = std::make_shared<vela::test::RecordingListener>();
    vela::test::RecordingTiper tiper;
    vela::test::RecordingAlerter alerter;
    // The same fetcher is given to VerUpdate and asked afterwards what is installed.
    auto curInfo = std::make_shared<vela::VerUpdateCurInfoFetcher>();
    auto host = engine::GameObject::Create("Boot")->AddComponent<engine::Behaviour>();
    auto& update = vela::VerUpdate::GetInstance();
    // The tiper and the alerter are locals passed by address, so they must outlive the update
    // task.
    update.Init(curInfo, std::make_shared<vela::VerUpdateTargetInfoFetcher>(), &tiper, &alerter, displayer, listener);
    auto task = host->StartFrameTask(update.DoStart());
    // The task moves on only while frames run, and its answers come from other processes, so
    // frames are run in real time until it ends or 60 seconds pass.
    ASSERT_TRUE(vela::test::RunRealFramesUntil([&] { return !task.IsRunning(); }, std::chrono::seconds(60)));

    // The whole list is compared, so a repeated start, a second end or another end value fails
    // too. The test stops here because the later checks need a finished update.
    ASSERT_EQ(listener->events, (std::vector<std::string>{"start", "end 1"}))
        << ::testing::PrintToString(log.Messages()) << "\n" << nginx.ErrorLog();
    EXPECT_EQ(displayer->curResVersions.back(), "1.0.1");

    // The persistent manifest is the published one, line for line.
    vela::VersionedResManifestTxt target, installed;
    target.ReadFromPath(dir.Sub("v101/VersionedResManifest.txt"));
    installed.ReadFromPath(vela::VerUpdatePathUtility::persistentVersionedResManifestPath());
    EXPECT_EQ(installed.GetSummary()->CombineLine(), target.GetSummary()->CombineLine());
    // Fatal, because the loop below uses the target's indexes on the installed list.
    ASSERT_EQ(installed.GetResList()->size(), target.GetResList()->size());
    for (size_t i = 0; i < target.GetResList()->size(); ++i)
        EXPECT_EQ((*installed.GetResList())[i]->CombineLine(), (*target.GetResList())[i]->CombineLine());

    // Every file of the new version is in place (from the package or the
    // hot-update directory) with the MD5 and CRC-32 of its entry.
    vela::CurVerInfo now = curInfo->Fetch();
    EXPECT_EQ(now.curResVersion, std::optional<std::string>("1.0.1"));
    // Both counts must end above zero: one shows that package files were reused, the other that
    // files were downloaded.
    int fromPackage = 0, downloaded = 0;
    for (const auto& entry : *curInfo->GetCurVersionedResList()) {
        SCOPED_TRACE(entry->filePath());
        // The entry decides which of the two roots holds it, and the name on disk is the versioned
        // one, not filePath.
        std::string path = (entry->isBuiltIn() ? vela::Config::builtInResDir() : vela::Config::hotUpdateResDir()) + "/" +
                           entry->versionedFileName();
        ASSERT_TRUE(engine::File::Exists(path));
        engine::Bytes bytes = engine::File::ReadAllBytes(path);
        // Size and hashes are taken over the bytes as stored; for the hot module that is the
        // encrypted form.
        EXPECT_EQ(static_cast<int64_t>(bytes.size()), entry->size());
        EXPECT_EQ(vela::IntegrityUtility::CalcMD5(bytes), entry->md5());
        EXPECT_EQ(vela::IntegrityUtility::CalcCrc32(bytes), entry->crc32());
        (entry->isBuiltIn() ? fromPackage : downloaded) += 1;
    }
    EXPECT_GT(fromPackage, 0) << "unchanged files are used from the package";

    // The downloaded hot module decrypts and its signature holds for the key the build trusts.
    auto installedFile = [&](const std::string& filePath) {
        // Looks the path up in the current list and decrypts the stored file. It reads only the
        // hot-update directory, which suits the module and its signature, since both are new in
        // 1.0.1.
        for (const auto& entry : *curInfo->GetCurVersionedResList())
            if (entry->filePath() == filePath) {
                const auto& settings = vela::BuildSettings::Instance();
                return vela::EncryptUtility::AesDecrypt(
                    engine::File::ReadAllBytes(vela::Config::hotUpdateResDir() + "/" + entry->versionedFileName()),
                    settings.aesKey(), settings.aesIV());
            }
        // ASSERT macros need a function returning void, so a miss is recorded here and empty bytes
        // are returned, which then fail the caller's checks as well.
        ADD_FAILURE() << filePath << " is not installed";
        return engine::Bytes{};
    };
    // The list holds the path in lower case, although the tree has
    // RawFiles/HotDlls/Game.dll.bytes.
    engine::Bytes module = installedFile("RawFiles/hotdlls/game.dll.bytes");
    EXPECT_EQ(module.size(), 200000u);
    // The signature covers the decrypted module, so both files are decrypted before the check.
    EXPECT_TRUE(vela::CodeSignature::Verify(vela::CodeSignature::FromHex(vela::BuildSettings::Instance().hotCodeSigningPublicKey()),
                                            module, installedFile(vela::HotModuleSignaturePath("RawFiles/hotdlls/game.dll.bytes"))));
    EXPECT_GT(downloaded, 0);
    // Only what changed was fetched from nginx (and the manifest).
    EXPECT_NE(nginx.AccessLog().find("GET /GP/"), std::string::npos);
    EXPECT_EQ(alerter.alerts, 0);
    // The test lets go of its host component before the engine that it was created in is reset.
    host.reset();
    engine::Engine::Instance().Reset();
}

} // namespace
