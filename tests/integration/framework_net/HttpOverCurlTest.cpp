// The HTTP client over libcurl against the loopback test server.
#include "engine/core/Engine.h"
#include "engine/net/CurlTransport.h"
#include "engine/net/Network.h"
#include "framework/net/Http.h"
#include "tests/support/RealTimeFrames.h"
#include "tests/support/TestHttpServer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;
using vela::Http;
using vela::test::TestHttpServer;
using vela::test::TestResponse;

// Resets the engine before and after each test, so no request or object carries over. The server
// is a member and outlives TearDown, so it is still up during the last reset.
class HttpOverCurlTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::Engine::Instance().Reset();
        engine::Network::SetTransportKind(engine::WebTransportKind::Curl);
    }
    void TearDown() override { engine::Engine::Instance().Reset(); }

    TestHttpServer server;
};

TEST_F(HttpOverCurlTest, OutcomesReachTheCallbackExactlyOnce) {
    server.Respond("/ok", TestResponse::Ok("{}"));
    server.Respond("/broken", TestResponse::Status(500, "broken"));
    server.Respond("/never", TestResponse::Ok("late").AfterGate("never"));
    // Code 0 with an empty body stands for "no HTTP answer", whether the connection was refused or
    // the time-out ran out. The time-out case must stay last, since the check after the loop
    // reaches it through back().
    struct Case {
        const char* name;
        std::string url;
        int timeout;
        int64_t code;
        std::string body;
    } cases[] = {
        {"200 with {}", server.Url("/ok"), 5, 200, "{}"},
        {"500 with its body", server.Url("/broken"), 5, 500, "broken"},
        {"404 from a path without an answer", server.Url("/nothing"), 5, 404, ""},
        {"no listening server", "http://127.0.0.1:" + std::to_string(vela::test::ClosedLoopbackPort()) + "/x", 5, 0, ""},
        {"a server that never answers within the time-out", server.Url("/never"), 1, 0, ""},
    };
    // Each case's answers; kept past the loop, for the late answer below.
    std::vector<std::vector<std::pair<int64_t, std::string>>> answersOf(std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        // The callback keeps this reference beyond the loop round. The outer vector got its full
        // size up front and never grows, so the reference stays valid.
        auto& answers = answersOf[i];
        SCOPED_TRACE(c.name);
        Http::Post(c.url, std::string(R"({"a":1})"), c.timeout,
                   Http::OnTextResponse([&answers](int64_t code, const std::string& text) { answers.emplace_back(code, text); }));
        ASSERT_TRUE(vela::test::RunRealFramesUntil([&] { return !answers.empty(); }, 10s));
        if (c.code != 404) {
            EXPECT_EQ(answers[0].second, c.body); // the server's own 404 page is its business
        }
        EXPECT_EQ(answers[0].first, c.code);
        // The wait above ends at the first answer. These extra frames give a wrongly repeated
        // callback time to show up.
        vela::test::RunRealFramesFor(100ms);
        EXPECT_EQ(answers.size(), 1u);
    }

    // The answer held back past the time-out now goes out and finds nobody
    // waiting: no callback runs again, and no transfer is left open.
    const size_t answeredBefore = server.AnswerCount();
    // The answer count was taken before the gate opens, so the late answer cannot slip in
    // uncounted.
    server.OpenGate("never");
    ASSERT_TRUE(vela::test::RunRealFramesUntil([&] { return server.AnswerCount() > answeredBefore; }, 10s))
        << "the late answer was sent";
    // The server having sent the answer does not mean the client has handled it, so frames run on
    // before the counts are checked.
    vela::test::RunRealFramesFor(200ms);
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].name);
        EXPECT_EQ(answersOf[i].size(), 1u);
    }
    EXPECT_EQ(answersOf.back().front(), (std::pair<int64_t, std::string>{0, ""})) << "still the time-out's outcome";
    EXPECT_EQ(engine::Network::curlTransport().activeCount(), 0u);
}

TEST_F(HttpOverCurlTest, TheServerSeesThePostWithTheJsonHeaders) {
    server.Respond("/v", TestResponse::Ok());
    // Neither JSON nor text: treated as a C string, it would end after "not" at the zero byte. All
    // ten bytes must arrive.
    const engine::Bytes body{'n', 'o', 't', 0x00, 0xFF, ' ', 'j', 's', 'o', 'n'};
    int answers = 0;
    Http::Post(server.Url("/v"), body, 5, Http::OnBytesResponse([&](int64_t, const engine::Bytes&) { ++answers; }));
    ASSERT_TRUE(vela::test::RunRealFramesUntil([&] { return answers > 0; }, 10s));
    auto seen = server.requests();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].method, "POST");
    EXPECT_EQ(seen[0].Header("content-type"), "application/json");
    EXPECT_EQ(seen[0].Header("accept"), "application/json");
    // libcurl adds a form content type of its own to a POST unless it is replaced, so a second
    // header would show here.
    EXPECT_EQ(seen[0].HeaderCount("content-type"), 1u);
    EXPECT_EQ(seen[0].body, std::string(body.begin(), body.end()));
}

} // namespace
