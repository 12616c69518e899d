// File transfers, the target-manifest download and the version check over
// libcurl against the loopback test server: the outcomes the fetcher sees from
// a real HTTP stack, including bodies that break off and servers that never
// answer.
#include "app/VerUpdateTargetInfoFetcher.h"
#include "engine/core/Application.h"
#include "engine/core/Behaviour.h"
#include "engine/core/Engine.h"
#include "engine/core/File.h"
#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/net/Network.h"
#include "framework/assets/IntegrityUtility.h"
#include "framework/verupdate/FileDownloader.h"
#include "framework/verupdate/VerUpdatePathUtility.h"
#include "tests/support/RealTimeFrames.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestResources.h"
#include "tests/support/TestHttpServer.h"
#include "tests/support/VerUpdatePlayer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>

namespace {

using namespace std::chrono_literals;
using vela::DownloadFileErrorType;
using vela::FileDownloader;
using vela::test::TestHttpServer;
using vela::test::Pattern;
using vela::test::TestResponse;

// The result is wider than 32 bits, so Crc(text) + 1 in the manifest test gives a different value
// and cannot wrap round.
int64_t Crc(const std::string& text) { return vela::IntegrityUtility::CalcCrc32(engine::Bytes(text.begin(), text.end())); }

class TransfersOverCurlTest : public ::testing::Test {
protected:
    // The engine is reset before the transport and the reachability are set, so that these
    // settings hold for the test. The server is a member and is built before SetUp runs, so its
    // addresses are known here.
    void SetUp() override {
        engine::Engine::Instance().Reset();
        engine::Network::SetTransportKind(engine::WebTransportKind::Curl);
        engine::Application::SetInternetReachability(engine::NetworkReachability::ReachableViaLocalAreaNetwork);
        vela::test::VerUpdatePlayer::Reset(server.Url("/api"), server.Url("/res"));
    }
    void TearDown() override { engine::Engine::Instance().Reset(); }

    TestHttpServer server;
    vela::test::TempDir dir;
};

// Success and failure are counted apart, so a transfer that reports twice, or both ways, shows as
// calls() of 2. The code starts at -1, which no row expects, so a failure callback that never ran
// cannot pass for code 0.
struct Outcome {
    int successes = 0;
    int failures = 0;
    DownloadFileErrorType type = DownloadFileErrorType::None;
    int64_t code = -1;
    int calls() const { return successes + failures; }
};

TEST_F(TransfersOverCurlTest, DownloadOutcomes) {
    const std::string big = Pattern(1 << 20, 1);
    // Atomic because the handler may run on a thread of the server. The handler refers to this
    // counter and to the body above, both locals of the test.
    std::atomic<int> cutOnce{0};
    server.Handle("/res/GP/cut-once.bin", [&](const vela::test::TestRequest&) {
        TestResponse whole = TestResponse::Ok(big);
        // The first request sees 0 and gets the broken body; the second sees 1 and gets the whole
        // one.
        return cutOnce++ == 0 ? whole.WithFault(TestResponse::Fault::CloseMidBody, 4096) : whole;
    });
    server.Respond("/res/GP/big.bin", TestResponse::Ok(big));
    server.Respond("/res/GP/missing.bin", TestResponse::Status(404, "not found"));
    server.Respond("/res/GP/busy.bin", TestResponse::Status(504, "gateway time-out"));
    server.Respond("/res/GP/cut.bin", TestResponse::Ok(big).WithFault(TestResponse::Fault::CloseMidBody, 4096));
    server.Respond("/res/GP/short.bin", TestResponse::Ok(big).WithFault(TestResponse::Fault::ShortBody, 1000));
    struct Case {
        const char* name;
        std::string url;
        int64_t crc;
        bool succeeds;
        DownloadFileErrorType type;
        int64_t code;
        // How many requests the server must see for the row. A 404 ends the transfer after 1,
        // while a 504, a wrong CRC or a broken body is tried once more, which makes 2.
        size_t requests;
    };
    // This address leads past the test server, so the 0 requests of its row do not tell how often
    // the downloader tried.
    const std::string closed = "http://127.0.0.1:" + std::to_string(vela::test::ClosedLoopbackPort()) + "/big.bin";
    // HttpError and MultiTimeout carry the HTTP status as their code; the other failures carry 0.
    // Flipping the lowest bit of the CRC makes one that is sure to be wrong.
    const Case cases[] = {
        {"a 1 MiB file with its CRC", server.Url("/res/GP/big.bin"), Crc(big), true, DownloadFileErrorType::None, 0, 1},
        {"404", server.Url("/res/GP/missing.bin"), Crc(big), false, DownloadFileErrorType::HttpError, 404, 1},
        {"504 twice", server.Url("/res/GP/busy.bin"), Crc(big), false, DownloadFileErrorType::MultiTimeout, 504, 2},
        {"a wrong CRC twice", server.Url("/res/GP/big.bin"), Crc(big) ^ 1, false, DownloadFileErrorType::MultiCrc32Error, 0, 2},
        {"a body cut mid-way twice", server.Url("/res/GP/cut.bin"), Crc(big), false, DownloadFileErrorType::NoNetwork, 0, 2},
        {"fewer bytes than announced twice", server.Url("/res/GP/short.bin"), Crc(big), false, DownloadFileErrorType::NoNetwork, 0, 2},
        {"a body cut once, then whole", server.Url("/res/GP/cut-once.bin"), Crc(big), true, DownloadFileErrorType::None, 0, 2},
        {"no server", closed, Crc(big), false, DownloadFileErrorType::NoNetwork, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The server's list grows through all rows, so each row counts from where the last one
        // ended. The first three leave 1 + 1 + 2 = 4 requests, so the wrong-CRC row starts at 4
        // and has to end at 6.
        const size_t before = server.requests().size();
        // Each row saves into a directory of its own, so the files found there later come from
        // this transfer alone.
        const std::string savePath = dir.Sub(std::string("MyRes/") + c.name + "/file.bin");
        Outcome out;
        auto downloader = std::make_shared<FileDownloader>(c.url, savePath, c.crc, 0);
        downloader->Download(FileDownloader::OnDownloaded([&out] { ++out.successes; }),
                             FileDownloader::OnDownloadFailure([&out](DownloadFileErrorType type, int64_t code) {
                                 ++out.failures;
                                 out.type = type;
                                 out.code = code;
                             }));
        ASSERT_TRUE(vela::test::RunRealFramesUntil([&] { return out.calls() > 0; }, 20s));
        // A second callback or a late extra request gets time to arrive before the counts are
        // checked; without these frames it would go unseen.
        vela::test::RunRealFramesFor(50ms);
        EXPECT_EQ(out.calls(), 1);
        EXPECT_EQ(server.requests().size() - before, c.requests);
        if (c.succeeds) {
            EXPECT_EQ(out.successes, 1);
            EXPECT_EQ(engine::File::ReadAllText(savePath), big);
            // One file means that no partial file is left beside the finished one.
            EXPECT_EQ(engine::Directory::GetFiles(engine::Path::GetDirectoryName(savePath)).size(), 1u);
        } else {
            EXPECT_EQ(out.type, c.type);
            EXPECT_EQ(out.code, c.code);
            EXPECT_FALSE(engine::File::Exists(savePath));
            const std::string saveDir = engine::Path::GetDirectoryName(savePath);
            // A failure may leave no directory at all, and then there is nothing to list.
            if (engine::Directory::Exists(saveDir)) {
                // At most the partial file that a later attempt continues: a start of the body.
                for (const auto& f : engine::Directory::GetFiles(saveDir)) {
                    EXPECT_EQ(f, FileDownloader::PartialPathOf(savePath));
                    // True when the body starts with the file's content, an empty file included.
                    // The text of the 404 answer, had it been saved, would fail here.
                    EXPECT_EQ(big.rfind(engine::File::ReadAllText(f), 0), 0u);
                }
            }
        }
    }
}

// Runs the target-manifest download to its end; the seconds it took on the frame clock.
double RunManifestDownload(vela::VerUpdateTargetInfoFetcher& fetcher, const std::string& name, int64_t crc,
                           const std::function<void(const std::function<bool()>&)>& runUntil) {
    auto host = engine::GameObject::Create("Boot")->AddComponent<engine::Behaviour>();
    bool ended = false;
    const double start = engine::Time::time();
    // The lambda captures nothing, because it is a temporary that is gone after this statement
    // while the coroutine lives on. Parameters are kept in the coroutine's frame: the name and CRC
    // as copies, the fetcher and the flag as references that have to outlive the task.
    host->StartFrameTask([](vela::VerUpdateTargetInfoFetcher& f, std::string n, int64_t c, bool& done) -> engine::FrameTask {
        co_await f.DownloadTargetVersionedResManifestTxt(n, c, nullptr);
        done = true;
    }(fetcher, name, crc, ended));
    // The caller decides how time passes: in real frames, or in steps of a manual clock.
    runUntil([&] { return ended; });
    EXPECT_TRUE(ended);
    return engine::Time::time() - start;
}

TEST_F(TransfersOverCurlTest, TargetManifestIsDownloadedCheckedAndRead) {
    const std::string text = vela::test::VerUpdatePlayer::ManifestText("1.0.6", "Txts/a.txt;3;aaa;1");
    server.Respond("/res/GP/m.txt", TestResponse::Ok(text));
    // The signature has to be made from exactly the text that is served; one of other bytes would
    // not fit it.
    server.Respond("/res/GP/m.txt.sig", TestResponse::Ok(vela::test::DevSignatureOf(text)));
    server.Respond("/res/GP/gone.txt", TestResponse::Status(404));
    auto realFrames = [](const std::function<bool()>& pred) { vela::test::RunRealFramesUntil(pred, 20s); };

    // The failing download goes first, since the check that no manifest file exists would mean
    // nothing once the good one has stored it. Each download has its own fetcher, so no earlier
    // result can answer for it.
    vela::VerUpdateTargetInfoFetcher wrongCrc;
    RunManifestDownload(wrongCrc, "m.txt", Crc(text) + 1, realFrames);
    EXPECT_EQ(wrongCrc.GetTargetVersionedResManifestTxt(), nullptr);
    EXPECT_FALSE(engine::File::Exists(vela::VerUpdatePathUtility::targetVersionedResManifestTxtPath()));

    vela::VerUpdateTargetInfoFetcher missing;
    RunManifestDownload(missing, "gone.txt", Crc(text), realFrames);
    EXPECT_EQ(missing.GetTargetVersionedResManifestTxt(), nullptr);

    vela::VerUpdateTargetInfoFetcher good;
    RunManifestDownload(good, "m.txt", Crc(text), realFrames);
    auto manifest = good.GetTargetVersionedResManifestTxt();
    // Stops the test here, as the next line dereferences the manifest.
    ASSERT_NE(manifest, nullptr);
    EXPECT_EQ(manifest->GetSummary()->resVersion(), "1.0.6");
    EXPECT_EQ(engine::File::ReadAllText(vela::VerUpdatePathUtility::targetVersionedResManifestTxtPath()), text);
}

TEST_F(TransfersOverCurlTest, TheManifestWaitEndsWhenTheServerNeverAnswers) {
    // The frame clock is stepped by hand; libcurl runs in real time and the
    // server holds its answer until the test ends.
    server.Respond("/res/GP/m.txt", TestResponse::Ok("late").AfterGate("never"));
    engine::Engine::Instance().UseManualClock();
    vela::VerUpdateTargetInfoFetcher fetcher;
    // The CRC of 0 plays no part, as no body arrives to be checked. At 0.1 seconds a step, 200
    // steps come to 20 seconds, well past the expected end.
    const double took = RunManifestDownload(fetcher, "m.txt", 0, [](const std::function<bool()>& pred) {
        engine::Engine::Instance().RunUntil(pred, 0.1, 200);
    });
    // The wait has to end just after 5 seconds of frame time; the upper bound leaves room for two
    // steps of 0.1.
    EXPECT_GT(took, 5.0);
    EXPECT_LE(took, 5.2);
    EXPECT_EQ(fetcher.GetTargetVersionedResManifestTxt(), nullptr);
    // Stepped frames pass faster than real time, so the request may still be on its way when the
    // wait ends. Without this check, a request that was never sent would pass as well.
    EXPECT_TRUE(vela::test::RunRealFramesUntil([&] { return server.RequestCount("/res/GP/m.txt") == 1; }, 5s))
        << "the request did reach the server";
}

TEST_F(TransfersOverCurlTest, VersionCheckOverLibcurl) {
    server.Respond("/api/ver/update",
                   TestResponse::Ok(R"({"code":1000,"data":{"force":false,"hot":{"hot_version":"1.0.7","md5_ver":"m.txt","md5_pro":"305419896"}}})"));
    vela::VerUpdateTargetInfoFetcher fetcher;
    int successes = 0;
    vela::TargetVerInfo info;
    // The failure callback is left empty, so a failed check shows only as the 10-second time-out
    // below.
    fetcher.Fetch(vela::IVerUpdateTargetInfoFetcher::OnFetched([&](const vela::TargetVerInfo& i) {
                      ++successes;
                      info = i;
                  }),
                  vela::IVerUpdateTargetInfoFetcher::OnFetchFailure());
    ASSERT_TRUE(vela::test::RunRealFramesUntil([&] { return successes > 0; }, 10s));
    // The update counts as Force although the answer's own "force" field is false.
    EXPECT_EQ(info.resUpdateType, vela::VerUpdateType::Force);
    EXPECT_EQ(info.targetResVersion, "1.0.7");
    // The answer carries this number as decimal text under "md5_pro", and it ends up as the
    // manifest's CRC.
    EXPECT_EQ(info.targetMenifestCrc32, 305419896);

    auto seen = server.requests();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].method, "POST");
    EXPECT_EQ(seen[0].Header("content-type"), "application/json");
    EXPECT_EQ(seen[0].Header("accept"), "application/json");
    // The body is compared as text, so the order of the fields and the lack of spaces count too:
    // equal JSON written in another way fails.
    EXPECT_EQ(seen[0].body, R"({"version":"1.0.0","gamechannel_id":"gp","device_id":")" +
                                engine::Application::deviceUniqueIdentifier() + R"(","lang":"en"})");
}

} // namespace
