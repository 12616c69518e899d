// The HTTP client on the scripted transport and the manual clock: one callback
// per request, status 0 without an answer, the JSON headers and the exact body.
#include "engine/core/Application.h"
#include "engine/core/Debug.h"
#include "engine/core/Engine.h"
#include "engine/core/Time.h"
#include "engine/net/Network.h"
#include "engine/net/ScriptedTransport.h"
#include "framework/net/Http.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace {

using engine::ScriptedResponse;
using vela::Http;

const char* kUrl = "http://svc.test/ver/update";

// One callback as the test saw it, with the unscaled engine time at which it ran.
struct Answer {
    int64_t code;
    std::string body;
    double at;
};

class HttpTest : public ::testing::Test {
protected:
    static constexpr double kDt = 0.1;
    // Besides googletest, the table test calls this for each case. Expected times are absolute, so
    // every run needs the clock to start again from zero. It does not empty `answers`.
    void SetUp() override {
        engine::Engine::Instance().Reset();
        engine::Engine::Instance().UseManualClock();
        net = &engine::Network::UseScriptedTransport();
        net->Clear();
    }
    void TearDown() override { engine::Engine::Instance().Reset(); }

    // The explicit OnTextResponse selects the text form of Post, which also has a form for bytes.
    void PostText(const std::string& url, const std::string& body, int timeout) {
        Http::Post(url, body, timeout, Http::OnTextResponse([this](int64_t code, const std::string& text) {
                       answers.push_back({code, text, engine::Time::unscaledTime()});
                   }));
    }
    // Adding 0.5 rounds to the nearest frame count: 1 second gives 10 frames. Without it a
    // quotient just below a whole number would lose a frame.
    static void RunSeconds(double s) { engine::Engine::Instance().RunFrames(static_cast<int>(s / kDt + 0.5), kDt); }

    engine::ScriptedTransport* net = nullptr;
    std::vector<Answer> answers;
};

// A late answer must not add a second callback: with a time-out of 5 and an answer due at 8, the
// only report comes at 5 with status 0. For the cut body the four bytes that did arrive are
// withheld.
TEST_F(HttpTest, OutcomesReachTheCallbackExactlyOnce) {
    struct Case {
        const char* name;
        ScriptedResponse answer;
        int timeout;
        int64_t code;
        std::string body;
        double at;
    } cases[] = {
        {"200 with {}", ScriptedResponse::Ok("{}"), 5, 200, "{}", kDt},
        {"500 with its body", ScriptedResponse::Status(500, "broken"), 5, 500, "broken", kDt},
        {"404 with its body", ScriptedResponse::Status(404, "nothing here").After(1), 5, 404, "nothing here", 1},
        {"no server", ScriptedResponse::Failure(), 5, 0, "", kDt},
        {"an answer later than the time-out", ScriptedResponse::Ok("late").After(8), 5, 0, "", 5},
        {"a body cut mid-way", ScriptedResponse::Ok("0123456789").DroppedAfter(4), 5, 0, "", kDt},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        answers.clear();
        net->Respond(kUrl, c.answer);
        PostText(kUrl, "{}", c.timeout);
        EXPECT_TRUE(answers.empty()) << "Post returns before the answer";
        // Runs well past the latest scripted answer, at 8 seconds, so a second callback would show
        // up in the count.
        RunSeconds(20);
        ASSERT_EQ(answers.size(), 1u);
        EXPECT_EQ(answers[0].code, c.code);
        EXPECT_EQ(answers[0].body, c.body);
        // The clock moves in whole frames, so a callback may be one frame off; the tiny extra
        // absorbs rounding in the summed time.
        EXPECT_NEAR(answers[0].at, c.at, kDt + 1e-9);
        TearDown();
    }
}

TEST_F(HttpTest, EveryRequestCarriesTheJsonHeadersAndTheExactBody) {
    net->Respond(kUrl, ScriptedResponse::Ok());
    // Starts with a zero byte and holds bytes that are not valid UTF-8, so treating the body as C
    // text or JSON would change it.
    const engine::Bytes bytes{0x00, 0xFF, 0x80, 'n', 'o', 't', ' ', 'j', 's', 'o', 'n'};
    std::vector<engine::Bytes> bodies;
    Http::Post(kUrl, bytes, 5, Http::OnBytesResponse([&](int64_t, const engine::Bytes& b) { bodies.push_back(b); }));
    PostText(kUrl, R"({"version":"1.0.0"})", 5);
    RunSeconds(1);
    ASSERT_EQ(net->requests().size(), 2u);
    for (auto& seen : net->requests()) {
        EXPECT_EQ(seen.method, "POST");
        EXPECT_EQ(seen.Header("Content-Type"), "application/json");
        EXPECT_EQ(seen.Header("Accept"), "application/json");
    }
    // Requests are listed in the order they were posted, bytes first.
    EXPECT_EQ(net->requests()[0].body, bytes);
    EXPECT_EQ(net->requests()[1].bodyText(), R"({"version":"1.0.0"})");
    EXPECT_EQ(bodies.size(), 1u);
    EXPECT_EQ(answers.size(), 1u);
}

TEST_F(HttpTest, BytesComeBackUnchanged) {
    // The explicit length is needed because the literal begins with a zero byte; without it the
    // string would end up empty.
    const std::string raw("\x00\xFF\x80z", 4);
    net->Respond(kUrl, ScriptedResponse::Ok(raw));
    engine::Bytes got;
    Http::Post(kUrl, engine::Bytes{}, 5, Http::OnBytesResponse([&](int64_t, const engine::Bytes& b) { got = b; }));
    RunSeconds(1);
    EXPECT_EQ(got, engine::Bytes(raw.begin(), raw.end()));
}

TEST_F(HttpTest, CallbacksArriveInTheOrderRequestsFinish) {
    // The request posted first answers second, at 2 seconds against 1, so posting order and
    // finishing order differ.
    net->Respond("http://svc.test/slow", ScriptedResponse::Ok("slow").After(2));
    net->Respond("http://svc.test/fast", ScriptedResponse::Ok("fast").After(1));
    PostText("http://svc.test/slow", "{}", 5);
    PostText("http://svc.test/fast", "{}", 5);
    RunSeconds(3);
    ASSERT_EQ(answers.size(), 2u);
    EXPECT_EQ(answers[0].body, "fast");
    EXPECT_EQ(answers[1].body, "slow");
}

TEST_F(HttpTest, ACallbackThatThrowsEndsOnlyItsOwnRequest) {
    engine::LogCapture log;
    net->Respond(kUrl, ScriptedResponse::Ok("a"));
    // Answers a second after the handler has thrown, which shows that requests still running are
    // carried on.
    net->Respond("http://svc.test/other", ScriptedResponse::Ok("b").After(1));
    Http::Post(kUrl, std::string("{}"), 5, Http::OnTextResponse([](int64_t, const std::string&) {
                   throw std::runtime_error("handler failed");
               }));
    PostText("http://svc.test/other", "{}", 5);
    RunSeconds(2);
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].body, "b");
    EXPECT_TRUE(log.Contains(engine::LogType::Error, "handler failed"));
    // The request whose callback threw must be released too, not only the one that ended normally.
    EXPECT_EQ(net->activeCount(), 0u);
}

TEST_F(HttpTest, LogsTheResultKindAndStatus) {
    engine::LogCapture log;
    net->Respond(kUrl, ScriptedResponse::Status(500));
    PostText(kUrl, "{}", 5);
    // This address has no scripted response, and the transport treats that as a failed connection
    // with status 0.
    PostText("http://svc.test/none", "{}", 5);
    RunSeconds(1);
    EXPECT_TRUE(log.Contains("request.result: ProtocolError, request.responseCode: 500"));
    EXPECT_TRUE(log.Contains("request.result: ConnectionError, request.responseCode: 0"));
}

// A redirect loop ends with a 3xx status; the warning says why no answer came.
TEST_F(HttpTest, ARedirectLoopIsNamedAsNoAnswer) {
    engine::LogCapture log;
    // The two addresses redirect to each other, so following them can end only at the redirect
    // limit.
    net->Respond(kUrl, ScriptedResponse::Redirect("http://svc.test/b", 307));
    net->Respond("http://svc.test/b", ScriptedResponse::Redirect(kUrl, 307));
    net->Respond("http://svc.test/error", ScriptedResponse::Status(500));
    PostText(kUrl, "{}", 5);
    PostText("http://svc.test/error", "{}", 5);
    RunSeconds(1);
    // Checks only the common start of the address, since either end of the loop may be the one
    // named.
    EXPECT_TRUE(log.Contains(engine::LogType::Warning, "No answer from http://svc.test/"));
    EXPECT_TRUE(log.Contains(engine::LogType::Warning, ": Redirect limit exceeded (HTTP status 307)"));
    EXPECT_EQ(log.Messages(engine::LogType::Warning).size(), 1u) << "an error status is an answer";
}

TEST_F(HttpTest, RequestsRunOnTheSurvivingHost) {
    // The answer is due after a second and no frame is run, so the request is still in progress
    // when the host's tasks are counted.
    net->Respond(kUrl, ScriptedResponse::Ok("{}").After(1));
    PostText(kUrl, "{}", 5);
    auto& host = Http::behaviour();
    EXPECT_EQ(host.gameObject()->name(), "HttpBehaviour");
    EXPECT_TRUE(host.gameObject()->survivesSceneChange());
    EXPECT_EQ(host.runningFrameTaskCount(), 1);
}

} // namespace
