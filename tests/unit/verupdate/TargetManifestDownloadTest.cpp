// The target-manifest download of the target-info fetcher's base: the wait of
// five seconds on the frame clock, the download errors, the log line, and that
// only a checked, readable file becomes the target manifest.
#include "engine/core/Behaviour.h"
#include "engine/core/Debug.h"
#include "engine/core/GameObject.h"
#include "framework/assets/IntegrityUtility.h"
#include "framework/verupdate/VerUpdatePathUtility.h"
#include "framework/verupdate/VerUpdateTargetInfoFetcherAbstractBase.h"
#include "tests/support/TestResources.h"
#include "tests/unit/verupdate/VerUpdateFixture.h"

namespace {

using engine::ScriptedResponse;
using vela::VerUpdatePathUtility;

// The base with a Fetch that is never used here.
class ManifestOnlyFetcher : public vela::VerUpdateTargetInfoFetcherAbstractBase {
public:
    void Fetch(OnFetched, OnFetchFailure) override {}
    // The fetcher sets this itself when its wait begins, so RunDownload measures from the same
    // instant and not from the frame on which the host was made.
    float downloadStartTime() const { return m_DownloadStartTime; }
    vela::IResUpdateErrorAlerter* errorAlerter() const { return m_ErrorAlerter; }
};

class NoAlerts : public vela::IResUpdateErrorAlerter {
public:
    // Both overrides add to one counter, so a single check for zero covers download and copy
    // alerts alike. The action passed in is dropped without being called.
    void AlertResUpdateDownloadError(vela::DownloadFileErrorType, int64_t, engine::Action<>) override { ++alerts; }
    void AlertResUpdateCopyError(vela::CopyFileErrorType, int64_t, engine::Action<>) override { ++alerts; }
    int alerts = 0;
};

// SetUp puts a good signature of kText on the server, so a test scripts only the manifest's own
// URL unless it serves another body or wants the signature to fail.
class TargetManifestDownloadTest : public vela::test::VerUpdateTest {
protected:
    const std::string kName = "m_1.0.6.txt";
    // Two resource lines, which is where the list size of 2 in the first test comes from.
    const std::string kText = ManifestText("1.0.6", "Txts/a.txt;3;aaa;1\nImages/b.png;5;bb2;3");
    const std::string kNoManifest = "a;b;c;notanumber;e;f;g;h";

    std::string Url() const { return VerUpdatePathUtility::GetTargetVersionedResManifestTxtURL(kName); }
    std::string SigUrl() const { return Url() + ".sig"; }
    void SetUp() override {
        VerUpdateTest::SetUp();
        net->Respond(SigUrl(), ScriptedResponse::Ok(vela::test::DevSignatureOf(kText)));
    }
    // The result is 64 bits wide, so Crc(kText) + 1 cannot wrap and is a sure mismatch in the
    // failure rows.
    int64_t Crc(const std::string& text) const {
        return vela::IntegrityUtility::CalcCrc32(engine::Bytes(text.begin(), text.end()));
    }

    // Runs the download to its end on a host; returns the seconds it took on the frame clock.
    double RunDownload(ManifestOnlyFetcher& f, int64_t crc) {
        auto host = engine::GameObject::Create("Boot")->AddComponent<engine::Behaviour>();
        bool ended = false;
        // The lambda captures nothing and takes all it needs as parameters: those are kept in the
        // coroutine's frame, while captures would die with the temporary lambda at the end of this
        // statement. The name is copied; f and ended are references to objects of the caller.
        host->StartFrameTask([](ManifestOnlyFetcher& f, std::string name, int64_t crc, NoAlerts* alerter, bool& done) -> engine::FrameTask {
            co_await f.DownloadTargetVersionedResManifestTxt(name, crc, alerter);
            done = true;
        }(f, kName, crc, &alerter, ended));
        // Thirty seconds of frame time leave room above the longest row in these tests, which
        // takes about twenty. A miss is recorded without stopping the test.
        EXPECT_TRUE(RunUntil([&] { return ended; }, 30));
        // The clock is read after the frame in which the task ended, so the result is rounded up
        // to whole frames. That is why callers compare with a tolerance of a few kDt.
        return engine::Time::time() - f.downloadStartTime();
    }

    ManifestOnlyFetcher fetcher;
    NoAlerts alerter;
};

TEST_F(TargetManifestDownloadTest, AManifestThatArrivesInTwoSecondsIsRead) {
    net->Respond(Url(), ScriptedResponse::Ok(kText).After(2));
    engine::LogCapture log;
    EXPECT_NEAR(RunDownload(fetcher, Crc(kText)), 2, 3 * kDt); // and its signature right after
    auto manifest = fetcher.GetTargetVersionedResManifestTxt();
    // An assertion that ends the test, because the next lines dereference the manifest.
    ASSERT_NE(manifest, nullptr);
    EXPECT_EQ(manifest->GetSummary()->resVersion(), "1.0.6");
    EXPECT_EQ(manifest->GetResList()->size(), 2u);
    EXPECT_TRUE(log.Contains("【↓↓↓】targetVersionedResManifestTxtURL => targetVersionedResManifestTxtPath: " + Url() +
                             " => " + VerUpdatePathUtility::targetVersionedResManifestTxtPath()));
    // The text is matched letter for letter, spelling included, so a change to the log message has
    // to be made here too.
    EXPECT_TRUE(log.Contains("DownloadTargetVersionedResManifestTxt, responsed: True, errorType: None, waitTimeout: False"));
    EXPECT_EQ(fetcher.errorAlerter(), &alerter) << "the alerter is kept";
    EXPECT_EQ(alerter.alerts, 0) << "and never called";
    EXPECT_EQ(Url(), std::string(kResUpdateURL) + "/GP/" + kName);
}

TEST_F(TargetManifestDownloadTest, FailuresLeaveNoManifest) {
    struct Case {
        const char* name;
        // With {3 s, 6 s} the first request gets the first answer and the later ones get the
        // second. A single answer serves the first try and the retry alike.
        std::vector<ScriptedResponse> answers; // the last one stands
        // A value of 0 means that no CRC is checked. The loop below also uses it to tell which
        // text has to be signed.
        int64_t crc;
        double endsAt;
        const char* logLine;
    };
    // The end times add up the tries. A 404 is final, so it ends at 1; a wrong CRC or a 504 is
    // tried once more, giving 1 + 1 = 2. Two bodies at 3 seconds each end at 6, past the
    // five-second limit, because the bytes at 3 start the wait anew. When the second body needs 6
    // seconds it would come at 9, but the wait that restarted at 3 runs out at 8.
    const Case cases[] = {
        {"404: the wait ends at the failure", {ScriptedResponse::Status(404).After(1)}, Crc(kText), 1,
         "responsed: True, errorType: HttpError, waitTimeout: False"},
        {"a wrong CRC twice: the downloader gives up", {ScriptedResponse::Ok(kText).After(1)}, Crc(kText) + 1, 2,
         "responsed: True, errorType: MultiCrc32Error, waitTimeout: False"},
        {"a wrong CRC, slowly: the first body's bytes keep the wait going", {ScriptedResponse::Ok(kText).After(3)},
         Crc(kText) + 1, 6, "responsed: True, errorType: MultiCrc32Error, waitTimeout: False"},
        {"a wrong CRC, then five seconds without a byte", {ScriptedResponse::Ok(kText).After(3), ScriptedResponse::Ok(kText).After(6)},
         Crc(kText) + 1, 8, "responsed: False, errorType: None, waitTimeout: True"},
        {"504 twice", {ScriptedResponse::Status(504).After(1)}, Crc(kText), 2,
         "responsed: True, errorType: MultiTimeout, waitTimeout: False"},
        {"no answer twice", {ScriptedResponse::Failure()}, Crc(kText), kDt * 3,
         "responsed: True, errorType: NoNetwork, waitTimeout: False"},
        {"a signed file that passed no CRC check and is no manifest", {ScriptedResponse::Ok(kNoManifest)}, 0, kDt,
         "responsed: True, errorType: None, waitTimeout: False"},
    };
    // The manifest itself is sound; its signature is not.
    const struct SignatureCase {
        const char* name;
        ScriptedResponse signature;
        // A missing signature is logged as HttpError, while a mismatch and an oversized file share
        // MultiCrc32Error; only the reason tells those two apart.
        const char* logLine;
        std::string reason; // the whole failure reason
    } signatureCases[] = {
        {"no signature on the server", ScriptedResponse::Status(404), "errorType: HttpError",
         "HttpError 404 for the target manifest " + kName + ": the server has no signature for this manifest"},
        {"a signature of other bytes", ScriptedResponse::Ok(vela::test::DevSignatureOf(kText + " ")),
         "errorType: MultiCrc32Error", "MultiCrc32Error 0 for the target manifest " + kName + ": the signature does not match"},
        {"a signature by a key the build does not trust", ScriptedResponse::Ok(vela::test::UntrustedSignatureOf(kText)),
         "errorType: MultiCrc32Error", "MultiCrc32Error 0 for the target manifest " + kName + ": the signature does not match"},
        {"a signature file of the wrong length", ScriptedResponse::Ok(vela::test::DevSignatureOf(kText) + "x"),
         "errorType: MultiCrc32Error",
         "MultiCrc32Error 0 for the target manifest " + kName + ": its signature: the body is larger than its 64 bytes"},
        {"a huge signature file", ScriptedResponse::Ok(std::string(1 << 20, 'x')), "errorType: MultiCrc32Error",
         "MultiCrc32Error 0 for the target manifest " + kName + ": its signature: the body is larger than its 64 bytes"},
    };
    for (const SignatureCase& c : signatureCases) {
        SCOPED_TRACE(c.name);
        // Called by hand for each row, on top of the test framework's own call, so SetUp and
        // TearDown must bear being repeated on one fixture object.
        SetUp();
        net->Respond(Url(), ScriptedResponse::Ok(kText));
        // Has to come after SetUp, which has just put the good signature at this URL.
        net->Respond(SigUrl(), c.signature);
        // A fetcher keeps its last manifest after a failure, so each row needs a new one for the
        // null check to mean anything.
        ManifestOnlyFetcher caseFetcher;
        engine::LogCapture log;
        RunDownload(caseFetcher, Crc(kText));
        EXPECT_EQ(caseFetcher.GetTargetVersionedResManifestTxt(), nullptr);
        EXPECT_TRUE(log.Contains(c.logLine));
        EXPECT_EQ(caseFetcher.DownloadFailureReason(), c.reason);
        TearDown();
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        // Queues all answers but the last. Writing i + 1 < size avoids the unsigned wrap of size -
        // 1, though back() below still needs at least one answer.
        for (size_t i = 0; i + 1 < c.answers.size(); ++i) net->RespondOnce(Url(), c.answers[i]);
        net->Respond(Url(), c.answers.back());
        // The text that is no manifest gets a matching signature, so that reading it is the only
        // step left that can fail.
        net->Respond(SigUrl(), ScriptedResponse::Ok(vela::test::DevSignatureOf(c.crc == 0 ? kNoManifest : kText)));
        ManifestOnlyFetcher caseFetcher;
        engine::LogCapture log;
        const double took = RunDownload(caseFetcher, c.crc);
        EXPECT_NEAR(took, c.endsAt, 3 * kDt);
        EXPECT_EQ(caseFetcher.GetTargetVersionedResManifestTxt(), nullptr);
        EXPECT_TRUE(log.Contains(std::string("DownloadTargetVersionedResManifestTxt, ") + c.logLine));
        TearDown();
    }
}

TEST_F(TargetManifestDownloadTest, ASlowServerEndsTheWaitALittleAfterFiveSeconds) {
    net->Respond(Url(), ScriptedResponse::Ok(kText).After(8));
    engine::LogCapture log;
    const double took = RunDownload(fetcher, Crc(kText));
    // The wait ends on a frame after the limit has passed, not on the limit itself: strictly more
    // than five seconds, by two frames at most.
    EXPECT_GT(took, 5.0);
    EXPECT_LE(took, 5.0 + 2 * kDt);
    EXPECT_TRUE(log.Contains("DownloadTargetVersionedResManifestTxt, responsed: False, errorType: None, waitTimeout: True"));
    EXPECT_EQ(fetcher.GetTargetVersionedResManifestTxt(), nullptr);

    // The download is not cancelled: it still writes the file, which nothing reads.
    RunSeconds(4);
    // Five seconds of waiting and four more make nine, past the answer at eight, so the late body
    // is on disk by now.
    EXPECT_EQ(engine::File::ReadAllText(VerUpdatePathUtility::targetVersionedResManifestTxtPath()), kText);
    EXPECT_EQ(fetcher.GetTargetVersionedResManifestTxt(), nullptr);
}

TEST_F(TargetManifestDownloadTest, AManifestThatKeepsComingArrivesHoweverLongItTakes) {
    // Ten seconds for the body after four seconds of waiting: never five without a byte.
    const double rate = static_cast<double>(kText.size()) / 10;
    // Four seconds of silence stay under the limit of five, and the body then takes ten. The whole
    // run of 14 seconds is also shorter than the fifteen over which the least rate is judged, so
    // this slow stream is not taken for a trickle.
    net->Respond(Url(), ScriptedResponse::Ok(kText).After(4).Streamed(rate));
    const double took = RunDownload(fetcher, Crc(kText));
    EXPECT_GT(took, 13.5);
    EXPECT_NE(fetcher.GetTargetVersionedResManifestTxt(), nullptr);

    SetUp();
    // Two seconds' worth of bytes arrive and then nothing, so the wait ends at 2 + 5 = 7.
    net->Respond(Url(), ScriptedResponse::Ok(kText).Streamed(rate).StalledAfter(static_cast<size_t>(2 * rate)));
    // The fixture's fetcher already holds the manifest from the first half, so the stalled run
    // gets its own.
    ManifestOnlyFetcher stalled;
    EXPECT_NEAR(RunDownload(stalled, Crc(kText)), 2 + 5, 2 * kDt) << "the last bytes came at two seconds";
    EXPECT_EQ(stalled.GetTargetVersionedResManifestTxt(), nullptr);
    EXPECT_EQ(stalled.DownloadFailureReason(), "no data came for 5 seconds for the target manifest " + kName);
}

// A byte now and then keeps a "no byte for five seconds" rule waiting for
// ever; the wait also needs the least rate over fifteen seconds. A large
// manifest above that rate arrives however long it takes.
TEST_F(TargetManifestDownloadTest, AManifestThatOnlyTricklesIsGivenUpAndOneAboveTheLeastRateArrives) {
    // The padding adds 40002 bytes, enough for the 2048-byte rate to need about 19.5 seconds and
    // so outlast the fifteen-second window. The padded text must still read as a manifest, since
    // that row expects one.
    const std::string large = kText + "\n#" + std::string(40000, 'p');
    struct Case {
        const char* name;
        // Over fifteen seconds the least rate asks for 15 * 1024 = 15360 bytes. The trickle brings
        // 20 and the 900-byte row 13500, so both are given up at 15; 2048 a second brings 30720
        // and goes on.
        double bytesPerSecond;
        bool arrives;
        double endsAt;
    } cases[] = {
        {"2 bytes every 1.5 seconds", 4.0 / 3.0, false, 15},
        {"900 bytes a second", 900, false, 15},
        {"2 KiB a second: twenty seconds", 2048, true, 40002.0 / 2048 + static_cast<double>(kText.size()) / 2048},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        net->Respond(Url(), ScriptedResponse::Ok(large).Streamed(c.bytesPerSecond));
        // The signature covers the padded text; the one from SetUp is for kText alone and would be
        // refused.
        net->Respond(SigUrl(), ScriptedResponse::Ok(vela::test::DevSignatureOf(large)));
        ManifestOnlyFetcher caseFetcher;
        engine::LogCapture log;
        EXPECT_NEAR(RunDownload(caseFetcher, Crc(large)), c.endsAt, 3 * kDt);
        EXPECT_EQ(caseFetcher.GetTargetVersionedResManifestTxt() != nullptr, c.arrives);
        if (!c.arrives) {
            EXPECT_TRUE(log.Contains("responsed: False, errorType: None, waitTimeout: True"));
            // Searching backwards from position 0 can match only at the start, so this is a prefix
            // test. The byte count that follows is left open, and the rest of the reason is
            // checked separately.
            EXPECT_EQ(caseFetcher.DownloadFailureReason().rfind("the target manifest " + kName + " trickled: ", 0), 0u)
                << caseFetcher.DownloadFailureReason();
            EXPECT_NE(caseFetcher.DownloadFailureReason().find(" bytes came in the last 15 seconds, less than 1024 bytes a second"),
                      std::string::npos);
        }
        TearDown();
    }
}

TEST_F(TargetManifestDownloadTest, ASecondDownloadReplacesTheManifestOnlyOnSuccess) {
    net->Respond(Url(), ScriptedResponse::Ok(kText));
    RunDownload(fetcher, Crc(kText));
    auto first = fetcher.GetTargetVersionedResManifestTxt();
    ASSERT_NE(first, nullptr);
    // Replaces the standing answer while the fetcher and the expected CRC stay the same, so the
    // 404 is the only difference between the two runs.
    net->Respond(Url(), ScriptedResponse::Status(404));
    RunDownload(fetcher, Crc(kText));
    // Compares pointers: the very same manifest object must still be there, not an equal one read
    // again.
    EXPECT_EQ(fetcher.GetTargetVersionedResManifestTxt(), first) << "a failed download leaves the last manifest";
}

} // namespace
