// The fetcher's retry rules, CRC-32 check, cancellation and lifetime on the
// scripted transport and the manual clock.
#include "engine/core/Debug.h"
#include "framework/assets/IntegrityUtility.h"
#include "framework/verupdate/FileFetcher.h"
#include "tests/unit/verupdate/TransferTestFixture.h"

#include <memory>
#include <vector>

namespace {

using engine::ScriptedResponse;
using vela::FetchFileErrorType;
using vela::FileFetcher;

// All tests here use this one address, so answers queued with RespondOnce are used up attempt by
// attempt before the standing answer applies.
const char* kUrl = "http://cdn.test/gp/0123abcd.bundle";
const std::string kBody = "the bytes of a resource file";

// Returned as int64_t, so a full unsigned 32-bit checksum fits and -1 stays free as a separate
// value for the tables below.
int64_t Crc(const std::string& text) { return vela::IntegrityUtility::CalcCrc32(engine::Bytes(text.begin(), text.end())); }

// What the callbacks saw.
struct Outcome {
    int successes = 0;
    int failures = 0;
    std::string body;
    FetchFileErrorType type = FetchFileErrorType::None;
    // Starts at -1 because 0 is a real failure code here: NoNetwork, Cancel and MultiCrc32Error
    // report 0.
    int64_t code = -1;
    // Clock time of the latest callback, absolute rather than counted from the start of the fetch.
    double at = -1;
    int calls() const { return successes + failures; }
};

// Both callbacks hold a reference to out, so the Outcome must outlive the fetch. The success path
// leaves type and code alone, which lets a test read type None as "no failure was reported".
void Fetch(FileFetcher& fetcher, Outcome& out) {
    fetcher.Fetch(FileFetcher::OnBytes([&out](const engine::Bytes& body) {
                      ++out.successes;
                      out.body.assign(body.begin(), body.end());
                      out.at = engine::Time::time();
                  }),
                  FileFetcher::OnFetchFailure([&out](FetchFileErrorType type, int64_t code) {
                      ++out.failures;
                      out.type = type;
                      out.code = code;
                      out.at = engine::Time::time();
                  }));
}

class FileFetcherTest : public vela::test::ScriptedTransferTest {};

TEST_F(FileFetcherTest, RetryTable) {
    const char* kOther = "anything";
    struct Case {
        const char* name;
        // The bound is not the number of attempts. Bound 0 gives two attempts and bound 2 gives
        // four, so a persistent failure ends after bound + 2 attempts and bound + 1 retries.
        int32_t bound;
        // 0 and -1 both switch the body check off; the mismatch rows use the right checksum plus
        // one.
        int64_t crc;
        bool reachable;
        std::vector<ScriptedResponse> answers; // one per attempt; the last one stands
        const char* delivered;                 // the body passed on success; null: a failure
        FetchFileErrorType type;
        // The HTTP status for HttpError and MultiTimeout, 0 for the other failures. The -1 in the
        // success rows is not compared.
        int64_t code;
        // Counts what reached the transport, which differs from the number of attempts. Without a
        // network no request is sent although retries are still counted (0 requests, 3 retries at
        // bound 2), and a followed redirect adds a request without a retry.
        size_t requests;
        int32_t retries;
    };
    const int64_t crc = Crc(kBody);
    const char* body = kBody.c_str();
    using T = FetchFileErrorType;
    // The last failure decides what is reported: 408 then 504 gives MultiTimeout with 504, while
    // 504 then 404 gives HttpError with 404. 404 and 500 end the fetch at once even with retries
    // left, whereas time-out statuses, lost connections and checksum mismatches use up the bound.
    const Case cases[] = {
        {"bound 0: 504 twice", 0, crc, true, {ScriptedResponse::Status(504)}, nullptr, T::MultiTimeout, 504, 2, 1},
        {"bound 0: 504 then the file", 0, crc, true, {ScriptedResponse::Status(504), ScriptedResponse::Ok(kBody)}, body, T::None, -1, 2, 1},
        {"bound 0: 408 then 504", 0, crc, true, {ScriptedResponse::Status(408), ScriptedResponse::Status(504)}, nullptr, T::MultiTimeout, 504, 2, 1},
        {"bound 2: 504 every time", 2, crc, true, {ScriptedResponse::Status(504)}, nullptr, T::MultiTimeout, 504, 4, 3},
        {"bound 0: no network", 0, crc, false, {ScriptedResponse::Ok(kBody)}, nullptr, T::NoNetwork, 0, 0, 1},
        {"bound 2: no network", 2, crc, false, {ScriptedResponse::Ok(kBody)}, nullptr, T::NoNetwork, 0, 0, 3},
        {"bound 0: no answer twice", 0, crc, true, {ScriptedResponse::Failure()}, nullptr, T::NoNetwork, 0, 2, 1},
        {"bound 0: no answer, then the file", 0, crc, true, {ScriptedResponse::Failure(), ScriptedResponse::Ok(kBody)}, body, T::None, -1, 2, 1},
        {"bound 0: body cut mid-way twice", 0, crc, true, {ScriptedResponse::Ok(kBody).DroppedAfter(5)}, nullptr, T::NoNetwork, 0, 2, 1},
        {"bound 2: 404 at once", 2, crc, true, {ScriptedResponse::Status(404, "missing")}, nullptr, T::HttpError, 404, 1, 0},
        {"bound 2: 500 at once", 2, crc, true, {ScriptedResponse::Status(500)}, nullptr, T::HttpError, 500, 1, 0},
        {"bound 0: 504 then 404", 0, crc, true, {ScriptedResponse::Status(504), ScriptedResponse::Status(404)}, nullptr, T::HttpError, 404, 2, 1},
        {"bound 0: CRC mismatch twice", 0, crc + 1, true, {ScriptedResponse::Ok(kBody)}, nullptr, T::MultiCrc32Error, 0, 2, 1},
        {"bound 2: CRC mismatch every time", 2, crc + 1, true, {ScriptedResponse::Ok(kBody)}, nullptr, T::MultiCrc32Error, 0, 4, 3},
        {"bound 0: CRC mismatch, then the right body", 0, crc, true, {ScriptedResponse::Ok("damaged"), ScriptedResponse::Ok(kBody)}, body, T::None, -1, 2, 1},
        {"CRC 0: the body is not checked", 0, 0, true, {ScriptedResponse::Ok(kOther)}, kOther, T::None, -1, 1, 0},
        {"CRC -1: the body is not checked", 0, -1, true, {ScriptedResponse::Ok(kOther)}, kOther, T::None, -1, 1, 0},
        {"a redirect is followed", 0, crc, true, {ScriptedResponse::Redirect("http://cdn.test/moved")}, body, T::None, -1, 2, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The framework has already called SetUp once for the whole test. Calling it again for
        // each row gives that row a fresh transport, so the request count checked at the end
        // belongs to it alone.
        SetUp();
        net->Respond("http://cdn.test/moved", ScriptedResponse::Ok(kBody));
        // Queues all answers but the last for one use each; the last then stands for all further
        // attempts. With {504, Ok} the first attempt gets 504 and later ones get the file. A row
        // needs at least one answer, because back() on an empty vector is undefined.
        for (size_t i = 0; i + 1 < c.answers.size(); ++i) net->RespondOnce(kUrl, c.answers[i]);
        net->Respond(kUrl, c.answers.back());
        // Reachability is global to the application, so it is set both ways instead of relying on
        // what the previous row left.
        engine::Application::SetInternetReachability(c.reachable ? engine::NetworkReachability::ReachableViaLocalAreaNetwork
                                                                 : engine::NetworkReachability::NotReachable);
        auto fetcher = std::make_shared<FileFetcher>(kUrl, c.crc, c.bound);
        Outcome out;
        Fetch(*fetcher, out);
        EXPECT_EQ(out.calls(), 0) << "nothing is reported from within Fetch";
        RunUntil([&] { return out.calls() > 0; });
        RunSeconds(120); // a second report would show up here
        EXPECT_EQ(out.calls(), 1);
        if (c.delivered) {
            EXPECT_EQ(out.successes, 1);
            // One side is a std::string, so this compares the contents and not the pointers.
            EXPECT_EQ(out.body, c.delivered);
        } else {
            EXPECT_EQ(out.failures, 1);
            EXPECT_EQ(out.type, c.type);
            EXPECT_EQ(out.code, c.code);
        }
        EXPECT_EQ(net->requests().size(), c.requests);
        // The test still owns the fetcher, so its retry count can be read after the fetch has
        // ended.
        EXPECT_EQ(fetcher->retryTimes(), c.retries);
        TearDown();
    }
}

TEST_F(FileFetcherTest, TimeOutAnswerIsRetriedInTheFrameItArrives) {
    // Each answer takes one second, so the gap between the two requests is that second plus
    // whatever the fetcher waits before retrying. A cool-down would push the gap past the
    // one-frame tolerance below.
    net->RespondOnce(kUrl, ScriptedResponse::Status(504).After(1));
    net->Respond(kUrl, ScriptedResponse::Status(504).After(1));
    auto fetcher = std::make_shared<FileFetcher>(kUrl, 0, 0);
    Outcome out;
    Fetch(*fetcher, out);
    RunUntil([&] { return out.calls() > 0; });
    ASSERT_EQ(net->requests().size(), 2u);
    EXPECT_NEAR(net->requests()[1].sentAt - net->requests()[0].sentAt, 1.0, kDt + 1e-9)
        << "the retry starts as the first answer arrives, with no cool-down";
    EXPECT_EQ(out.type, FetchFileErrorType::MultiTimeout);
}

TEST_F(FileFetcherTest, ConnectionFailureRetriesKeepTheCoolDown) {
    // No server: every attempt fails at once. Bound 2: four attempts.
    auto fetcher = std::make_shared<FileFetcher>(kUrl, 0, 2);
    Outcome out;
    Fetch(*fetcher, out);
    RunUntil([&] { return out.calls() > 0; });
    ASSERT_EQ(net->requests().size(), 4u);
    const auto& r = net->requests();
    EXPECT_LE(r[1].sentAt - r[0].sentAt, 2 * kDt + 1e-9) << "the first retry waits one check only";
    // Starts at 2 because the gap between the first two requests follows the quicker rule checked
    // above. Of the three gaps between four attempts, the last two must hold the cool-down.
    for (size_t i = 2; i < r.size(); ++i) {
        SCOPED_TRACE(i);
        // The small slack absorbs rounding in the summed frame times. The upper limit allows two
        // more frames, since the wait can end only on a frame.
        EXPECT_GE(r[i].sentAt - r[i - 1].sentAt, vela::FileFetcher::kRetryCD - 1e-6);
        EXPECT_LE(r[i].sentAt - r[i - 1].sentAt, vela::FileFetcher::kRetryCD + 2 * kDt + 1e-6);
    }
    EXPECT_EQ(out.type, FetchFileErrorType::NoNetwork);
    EXPECT_EQ(out.code, 0);
}

TEST_F(FileFetcherTest, AnAttemptEndsByLackOfProgressNeverByItsLength) {
    const std::string big(9000, 'x'); // 100 bytes a second: 90 seconds in all
    struct Case {
        const char* name;
        ScriptedResponse answer;
        FetchFileErrorType type; // None: the body arrives
        // Two attempts of ten seconds each make 20. The slow body lasts 90 seconds and still
        // succeeds on its first attempt, because bytes keep arriving.
        double endsAt;           // the outcome, on the frame clock
        size_t requests;
    } cases[] = {
        {"a slow body that keeps coming", ScriptedResponse::Ok(big).Streamed(100), FetchFileErrorType::None, 90, 1},
        {"accepted and never answered: ten seconds without a byte, twice", ScriptedResponse::Ok(big).After(1000),
         FetchFileErrorType::NoNetwork, 20, 2},
        {"a server that is not reached within the connect time-out", ScriptedResponse::Failure().After(1000),
         FetchFileErrorType::NoNetwork, 20, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        engine::LogCapture log;
        net->Respond(kUrl, c.answer);
        auto fetcher = std::make_shared<FileFetcher>(kUrl, 0, 0);
        Outcome out;
        Fetch(*fetcher, out);
        // The limit is given explicitly because the slow body needs 90 seconds of clock time.
        RunUntil([&] { return out.calls() > 0; }, 200);
        // This holds for the success row as well, since type keeps its initial None unless a
        // failure is reported.
        EXPECT_EQ(out.type, c.type);
        EXPECT_EQ(out.successes, c.type == FetchFileErrorType::None ? 1 : 0);
        // An absolute time can be compared here because SetUp has restarted the clock and the
        // fetch begins before any frame has run.
        EXPECT_NEAR(out.at, c.endsAt, 3 * kDt);
        EXPECT_EQ(net->requests().size(), c.requests);
        if (c.type != FetchFileErrorType::None) {
            // Status 0 means that no HTTP answer came. The silent server and the unreachable one
            // both end up with it.
            EXPECT_TRUE(log.Contains(engine::LogType::Warning, std::string("A download attempt failed: ") + kUrl + " (HTTP status 0, "));
        }
        TearDown();
    }
}

TEST_F(FileFetcherTest, ProgressCountsTheBytesOfEveryAttempt) {
    // The first body is cut after 3000 bytes; the second comes whole.
    net->RespondOnce(kUrl, ScriptedResponse::Ok(std::string(5000, 'a')).Streamed(1000).DroppedAfter(3000));
    net->Respond(kUrl, ScriptedResponse::Ok(std::string(5000, 'a')).Streamed(1000));
    auto fetcher = std::make_shared<FileFetcher>(kUrl, 0, 0);
    Outcome out;
    Fetch(*fetcher, out);
    RunSeconds(1.55);
    // About 1.5 seconds at 1000 bytes a second; the margin covers delivery in whole frames.
    EXPECT_NEAR(static_cast<double>(fetcher->progressBytes()), 1500, 200);
    uint64_t last = 0;
    // The 30-second limit stops the loop if no callback comes. The expected end is near eight
    // seconds: three for the cut body and five for the whole one.
    while (out.calls() == 0 && engine::Time::time() < 30) {
        RunSeconds(kDt);
        EXPECT_GE(fetcher->progressBytes(), last) << "never goes back, also across the retry";
        last = fetcher->progressBytes();
    }
    EXPECT_EQ(out.successes, 1);
    // The 3000 bytes of the cut attempt stay counted although that body was thrown away: 3000 +
    // 5000 = 8000.
    EXPECT_EQ(fetcher->progressBytes(), 8000u);
}

TEST_F(FileFetcherTest, TextFetchDecodesTheBodyAsUtf8) {
    // The literal is split because a hex escape takes all hex digits that follow it, and c, a and
    // f are hex digits. The first three bytes are the UTF-8 byte order mark, which the decoded
    // text must not contain.
    net->Respond(kUrl, ScriptedResponse::Ok("\xEF\xBB\xBF" "caf\xC3\xA9"));
    auto fetcher = std::make_shared<FileFetcher>(kUrl, 0, 0);
    std::string text;
    // The failure callback is left empty. A failed fetch would still be noticed, because text
    // would stay empty.
    fetcher->Fetch(FileFetcher::OnText([&](const std::string& t) { text = t; }), FileFetcher::OnFetchFailure());
    RunSeconds(1);
    EXPECT_EQ(text, "caf\xC3\xA9");
}

TEST_F(FileFetcherTest, CancelReportsAtOnceAndNothingAfter) {
    struct Case {
        const char* name;
        ScriptedResponse answer;
        double cancelAfter;
    } cases[] = {
        {"while the request is in flight", ScriptedResponse::Ok(kBody).After(5), 1},
        {"while waiting for the cool-down", ScriptedResponse::Failure(), 1},
        {"before the first frame", ScriptedResponse::Ok(kBody), 0},
        {"after the fetch has ended", ScriptedResponse::Ok(kBody), 3},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        net->Respond(kUrl, c.answer);
        // Bound 5 leaves plenty of retries, so the silence after Cancel cannot come from attempts
        // having run out.
        auto fetcher = std::make_shared<FileFetcher>(kUrl, 0, 5);
        Outcome out;
        Fetch(*fetcher, out);
        RunSeconds(c.cancelAfter);
        // Zero in the first three cases and one in the last, where the body has already been
        // delivered. Cancel reports even then, so that case ends with one success and one failure.
        const int before = out.calls();
        fetcher->Cancel();
        // No frame runs between Cancel and this check, so the failure callback must have been
        // called from inside Cancel.
        EXPECT_EQ(out.calls(), before + 1);
        EXPECT_EQ(out.type, FetchFileErrorType::Cancel);
        EXPECT_EQ(out.code, 0);
        const size_t sent = net->requests().size();
        RunSeconds(30);
        EXPECT_EQ(out.calls(), before + 1) << "a cancelled fetch reports nothing more";
        EXPECT_EQ(net->requests().size(), sent) << "and makes no more attempts";
        // Shows that the request itself was dropped, not merely that its answer was ignored.
        EXPECT_EQ(net->activeCount(), 0u);
        TearDown();
    }
}

TEST_F(FileFetcherTest, AnOwnedFetcherLivesUntilItsFetchEnds) {
    net->Respond(kUrl, ScriptedResponse::Ok(kBody).After(2));
    Outcome out;
    // A weak pointer lets the test watch the fetcher's lifetime without extending it.
    std::weak_ptr<FileFetcher> weak;
    {
        // The block's end drops the test's only strong reference while the answer is still two
        // seconds away.
        auto fetcher = std::make_shared<FileFetcher>(kUrl, Crc(kBody), 0);
        weak = fetcher;
        Fetch(*fetcher, out);
    }
    EXPECT_FALSE(weak.expired()) << "the running fetch holds it";
    RunSeconds(3);
    EXPECT_EQ(out.successes, 1);
    EXPECT_TRUE(weak.expired()) << "released once the fetch ended";
}

TEST_F(FileFetcherTest, AnUnownedFetcherDestroyedMidFetchEndsSilently) {
    net->Respond(kUrl, ScriptedResponse::Ok(kBody).After(2));
    Outcome out;
    {
        // With a unique_ptr there is no shared ownership for the running fetch to join, so the
        // block's end destroys the fetcher one second into a two-second request.
        auto fetcher = std::make_unique<FileFetcher>(kUrl, 0, 0);
        Fetch(*fetcher, out);
        RunSeconds(1);
    }
    // Runs well past the moment the answer was due, so a late callback would be counted.
    RunSeconds(5);
    EXPECT_EQ(out.calls(), 0);
    EXPECT_EQ(net->activeCount(), 0u);
}

TEST_F(FileFetcherTest, ACallbackMayDropTheLastReference) {
    net->Respond(kUrl, ScriptedResponse::Status(404));
    auto fetcher = std::make_shared<FileFetcher>(kUrl, 0, 0);
    std::weak_ptr<FileFetcher> weak = fetcher;
    int failures = 0;
    // The lambda captures the shared pointer by reference and resets it while the fetcher's own
    // code is still running. That works because the fetch in progress holds a reference of its
    // own.
    fetcher->Fetch(FileFetcher::OnBytes(), FileFetcher::OnFetchFailure([&](FetchFileErrorType, int64_t) {
                       ++failures;
                       fetcher.reset();
                   }));
    RunSeconds(1);
    EXPECT_EQ(failures, 1);
    RunSeconds(1);
    // Checked after more frames, when the callback has returned and the fetch has let go of its
    // own reference.
    EXPECT_TRUE(weak.expired());
}

TEST_F(FileFetcherTest, FetchesRunOnTheSurvivingHost) {
    auto fetcher = std::make_shared<FileFetcher>(kUrl, 0, 0);
    net->Respond(kUrl, ScriptedResponse::Ok(kBody).After(1));
    Outcome out;
    Fetch(*fetcher, out);
    auto& host = vela::FileMover::behaviour();
    EXPECT_EQ(host.gameObject()->name(), "FileMoverBehaviour");
    EXPECT_TRUE(host.gameObject()->survivesSceneChange());
    // The host is shared by fetches, so exactly one task also means that no earlier fetch is still
    // running. The task exists as soon as Fetch returns, before any frame.
    EXPECT_EQ(host.runningFrameTaskCount(), 1);
    RunSeconds(2);
    EXPECT_EQ(out.successes, 1);
}

} // namespace
