// Outcomes of web requests through libcurl against a real server on loopback.
#include "engine/core/Application.h"
#include "engine/core/Behaviour.h"
#include "engine/core/GameObject.h"
#include "engine/core/Engine.h"
#include "engine/net/CurlTransport.h"
#include "engine/net/Network.h"
#include "engine/net/WebRequest.h"
#include "tests/support/RealTimeFrames.h"
#include "tests/support/TestHttpServer.h"

#include <gtest/gtest.h>


namespace {

using engine::WebRequest;
using engine::WebRequestResult;
using vela::test::TestHttpServer;
using vela::test::TestResponse;
using namespace std::chrono_literals;

// Sends real requests through libcurl to a loopback server and checks both ends: what the request
// reports as result, code, text and error, and what the server received. Each test registers
// answers by path first, then sends and runs real-time frames until the request is done. An
// accepted HTTP answer keeps its status code and body even when it counts as an error. A transfer
// that ends in any other way reports ConnectionError with code 0 and empty text. Engine state is
// shared through a singleton, so it is reset after each test.
class WebRequestOutcomeTest : public ::testing::Test {
protected:
    // Runs after a failed ASSERT too, and before the fixture's members are destroyed, so the
    // server still exists while the engine resets.
    void TearDown() override { engine::Engine::Instance().Reset(); }

    // Sends and runs frames until the request is done.
    static void SendAndWait(WebRequest& request) {
        request.Send();
        // A failed ASSERT returns from this helper only; the calling test goes on to its own
        // checks. The 15 s limit is longer than the 10 s request timeout used in the table below,
        // so a stuck request ends by its own timeout first.
        ASSERT_TRUE(vela::test::RunRealFramesUntil([&] { return request.isDone(); }, 15s)) << request.url();
    }

    // GoogleTest builds a new fixture for each test, so request counts start from zero.
    TestHttpServer server;
};

TEST_F(WebRequestOutcomeTest, AnswersFaultsAndFailures) {
    // Longer than the 1000 given to the two faults below, so neither answer delivers the whole
    // body.
    const std::string body5k(5000, 'x');
    server.Respond("/ok", TestResponse::Ok("hello"));
    server.Respond("/missing", TestResponse::Status(404, "no such file"));
    server.Respond("/broken", TestResponse::Status(500, "it broke"));
    server.Respond("/send-timeout", TestResponse::Status(408, "slow client"));
    server.Respond("/gateway-timeout", TestResponse::Status(504, "upstream slow"));
    // One relative and one absolute target, both leading to /new, which no case requests directly.
    server.Respond("/old", TestResponse::Redirect("/new", 301));
    server.Respond("/hop", TestResponse::Redirect(server.Url("/new"), 302));
    server.Respond("/new", TestResponse::Ok("moved here"));
    // Following this would read a local file, so the case expects a failure and no text.
    server.Respond("/to-file", TestResponse::Redirect("file:///etc/hostname"));
    server.Respond("/dropped", TestResponse::Ok(body5k).WithFault(TestResponse::Fault::CloseMidBody, 1000));
    server.Respond("/short", TestResponse::Ok(body5k).WithFault(TestResponse::Fault::ShortBody, 1000));
    server.Respond("/empty", TestResponse::Status(204));
    TestHttpServer tls(TestHttpServer::Scheme::HttpsSelfSigned);
    tls.Respond("/ok", TestResponse::Ok("secret"));
    const std::string refused = "http://127.0.0.1:" + std::to_string(vela::test::ClosedLoopbackPort()) + "/";

    // One row per outcome. A broken answer must not leak its parts: /dropped starts as a 200 with
    // 5000 bytes, yet its row expects code 0 and an empty body.
    struct Case {
        const char* name;
        std::string url;
        WebRequestResult result;
        int64_t code;
        std::string body;
    } cases[] = {
        {"200 with body", server.Url("/ok"), WebRequestResult::Success, 200, "hello"},
        {"204 without body", server.Url("/empty"), WebRequestResult::Success, 204, ""},
        {"404 with body", server.Url("/missing"), WebRequestResult::ProtocolError, 404, "no such file"},
        {"500 with body", server.Url("/broken"), WebRequestResult::ProtocolError, 500, "it broke"},
        {"408", server.Url("/send-timeout"), WebRequestResult::ProtocolError, 408, "slow client"},
        {"504", server.Url("/gateway-timeout"), WebRequestResult::ProtocolError, 504, "upstream slow"},
        {"relative redirect followed", server.Url("/old"), WebRequestResult::Success, 200, "moved here"},
        {"absolute redirect followed", server.Url("/hop"), WebRequestResult::Success, 200, "moved here"},
        {"redirect to a file address refused", server.Url("/to-file"), WebRequestResult::ConnectionError, 0, ""},
        {"connection closed mid-body", server.Url("/dropped"), WebRequestResult::ConnectionError, 0, ""},
        {"fewer bytes than announced", server.Url("/short"), WebRequestResult::ConnectionError, 0, ""},
        {"connection refused", refused, WebRequestResult::ConnectionError, 0, ""},
        {"name does not resolve", "http://no-such-host.invalid/", WebRequestResult::ConnectionError, 0, ""},
        {"certificate not trusted", tls.Url("/ok"), WebRequestResult::ConnectionError, 0, ""},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto request = WebRequest::Get(c.url);
        request.SetTimeout(10);
        SendAndWait(request);
        EXPECT_EQ(request.result(), c.result) << request.error();
        EXPECT_EQ(request.responseCode(), c.code);
        EXPECT_EQ(request.text(), c.body);
        // The error text is empty exactly on success, so a 404 must carry one although its body
        // arrived intact.
        EXPECT_EQ(request.error().empty(), c.result == WebRequestResult::Success) << request.error();
    }
    // /old and /hop contribute one request each: 1 + 1 = 2.
    EXPECT_EQ(server.RequestCount("/new"), 2u) << "each redirect reached its target once";
    // The TLS handshake fails before any HTTP request is written.
    EXPECT_EQ(tls.RequestCount("/ok"), 0u) << "nothing is sent to a server whose certificate fails";
    // Failed transfers must be released as well as successful ones.
    EXPECT_EQ(engine::Network::curlTransport().activeCount(), 0u);
}

TEST_F(WebRequestOutcomeTest, PostSendsExactlyTheBodyAndHeaders) {
    server.Respond("/ver/update", TestResponse::Ok("{}"));
    // The zero byte, the line break and 0xFF would be cut or changed by any handling of the body
    // as text.
    std::vector<uint8_t> body = {'{', '"', 'a', '"', ':', 0, 1, '\r', '\n', 0xFF, '}'};
    body.resize(3000, 'z'); // large enough that a client would ask "Expect: 100-continue"
    auto request = WebRequest::Post(server.Url("/ver/update"), body);
    request.SetRequestHeader("Content-Type", "application/json");
    request.SetRequestHeader("Accept", "application/json");
    request.SetRequestHeader("X-Trace", "a b; c=d");
    // Header names ignore case, so this replaces the value above instead of adding a second
    // header.
    request.SetRequestHeader("x-trace", "replaced");
    SendAndWait(request);
    EXPECT_EQ(request.result(), WebRequestResult::Success);
    EXPECT_EQ(request.text(), "{}");

    auto seen = server.requests();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].method, "POST");
    EXPECT_EQ(seen[0].path, "/ver/update");
    EXPECT_EQ(seen[0].body, std::string(body.begin(), body.end()));
    EXPECT_EQ(seen[0].Header("Content-Length"), std::to_string(body.size()));
    EXPECT_EQ(seen[0].Header("Content-Type"), "application/json");
    EXPECT_EQ(seen[0].Header("Accept"), "application/json");
    EXPECT_EQ(seen[0].HeaderCount("X-Trace"), 1u);
    EXPECT_EQ(seen[0].Header("X-Trace"), "replaced");
    EXPECT_EQ(seen[0].HeaderCount("Expect"), 0u);
    EXPECT_EQ(seen[0].HeaderCount("Content-Type"), 1u);

    // No Content-Type is set here, which brings out the default; libcurl's own default for a POST
    // would be a form type.
    auto plain = WebRequest::Post(server.Url("/ver/update"), std::string_view("raw"));
    SendAndWait(plain);
    // The server's list keeps growing, so the second request is at index 1.
    seen = server.requests();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[1].body, "raw");
    EXPECT_EQ(seen[1].Header("Content-Type"), "application/octet-stream") << "raw bytes are not a form";
}

TEST_F(WebRequestOutcomeTest, TimeOutEndsWithCodeZeroAndTheLateAnswerChangesNothing) {
    server.Respond("/slow", TestResponse::Ok("too late").AfterGate("late"));
    auto request = WebRequest::Get(server.Url("/slow"));
    request.SetTimeout(1);
    int completions = 0;
    auto host = engine::GameObject::Create("Host")->AddComponent<engine::Behaviour>();
    // The request and the counter are parameters, not captures: captures live in the lambda
    // object, which is gone after this statement, while the coroutine resumes later. The
    // references stay valid because both locals outlive the task.
    host->StartFrameTask([](WebRequest& r, int& done) -> engine::FrameTask {
        co_await r.Send();
        ++done;
    }(request, completions));

    ASSERT_TRUE(vela::test::RunRealFramesUntil([&] { return completions > 0; }, 10s));
    EXPECT_NE(request.error().find("timed out"), std::string::npos) << request.error();
    EXPECT_EQ(request.result(), WebRequestResult::ConnectionError);
    EXPECT_EQ(request.responseCode(), 0);
    EXPECT_TRUE(request.text().empty());

    // The server answers now, to a transfer that has ended.
    server.OpenGate("late");
    // Waits until the server has really answered; the extra 100 ms of frames then gives a late
    // effect time to show. A second completion would make the counter 2.
    ASSERT_TRUE(vela::test::RunRealFramesUntil([&] { return server.AnswerCount() == 1; }, 10s));
    vela::test::RunRealFramesFor(100ms);
    EXPECT_EQ(completions, 1);
    EXPECT_EQ(request.result(), WebRequestResult::ConnectionError);
    EXPECT_EQ(request.responseCode(), 0);
    EXPECT_TRUE(request.text().empty());
}

TEST_F(WebRequestOutcomeTest, OfflineRequestsNeverReachTheServer) {
    server.Respond("/ok", TestResponse::Ok("hello"));
    engine::Application::SetInternetReachability(engine::NetworkReachability::NotReachable);
    auto request = WebRequest::Get(server.Url("/ok"));
    request.Send();
    // No frame has run since Send, so the failure must be set within the call itself.
    EXPECT_TRUE(request.isDone());
    EXPECT_EQ(request.result(), WebRequestResult::ConnectionError);
    EXPECT_EQ(request.responseCode(), 0);
    // Gives a request sent by mistake time to arrive before the count is read.
    vela::test::RunRealFramesFor(50ms);
    EXPECT_EQ(server.RequestCount("/ok"), 0u);
    // The setting is static, so it is put back for later code; the EXPECT checks above do not
    // return early and cannot skip this.
    engine::Application::SetInternetReachability(engine::NetworkReachability::ReachableViaLocalAreaNetwork);
}

} // namespace
