// The outcomes of web requests through the scripted transport: the same
// table as against a real server, played out on the manual clock.
#include "tests/unit/net/NetTestFixture.h"

namespace {

using engine::ScriptedResponse;
using engine::WebRequest;
using engine::WebRequestResult;

class ScriptedOutcomeTest : public vela::test::ScriptedNetTest {};

// All answers are registered first, then each row sends one GET and compares the outcome with the
// table. Rows may share an address, as the two for "old" do, since an answer given with Respond
// stands for repeated requests.
TEST_F(ScriptedOutcomeTest, AnswersFaultsAndFailures) {
    const std::string base = "http://cdn.test/";
    const std::string body5k(5000, 'x');
    net->Respond(base + "ok", ScriptedResponse::Ok("hello"));
    net->Respond(base + "empty", ScriptedResponse::Status(204));
    net->Respond(base + "missing", ScriptedResponse::Status(404, "no such file"));
    net->Respond(base + "broken", ScriptedResponse::Status(500, "it broke"));
    net->Respond(base + "send-timeout", ScriptedResponse::Status(408, "slow client"));
    net->Respond(base + "gateway-timeout", ScriptedResponse::Status(504, "upstream slow"));
    // A leading slash replaces the whole path and keeps the host. The bare "y" below replaces only
    // the last segment, x, and so stays on the other host.
    net->Respond(base + "old", ScriptedResponse::Redirect("/dir/new", 301));
    net->Respond(base + "hop", ScriptedResponse::Redirect("http://other.test/x", 302));
    net->Respond("http://other.test/x", ScriptedResponse::Redirect("y", 307));
    net->Respond("http://other.test/y", ScriptedResponse::Ok("moved here"));
    net->Respond(base + "dir/new", ScriptedResponse::Ok("moved here"));
    net->Respond(base + "loop", ScriptedResponse::Redirect("/loop"));
    net->Respond(base + "dropped", ScriptedResponse::Ok(body5k).DroppedAfter(1000));
    // The break comes after 3 bytes, exactly the length of "abc", so nothing is lost and the
    // request succeeds; "dropped" loses 4000 of its 5000 bytes and fails with code 0.
    net->Respond(base + "whole", ScriptedResponse::Ok("abc").DroppedAfter(3));
    net->Respond(base + "down", ScriptedResponse::Failure().After(2));

    struct Case {
        const char* name;
        std::string url;
        WebRequestResult result;
        int64_t code;
        std::string body;
        // Rows that leave this out follow redirects up to the default. With 0 the redirect answer
        // itself is a successful result, whereas the loop that uses up its limit is a
        // ProtocolError.
        int redirectLimit = WebRequest::kDefaultRedirectLimit;
    } cases[] = {
        {"200 with body", base + "ok", WebRequestResult::Success, 200, "hello"},
        {"204 without body", base + "empty", WebRequestResult::Success, 204, ""},
        {"404 with body", base + "missing", WebRequestResult::ProtocolError, 404, "no such file"},
        {"500 with body", base + "broken", WebRequestResult::ProtocolError, 500, "it broke"},
        {"408", base + "send-timeout", WebRequestResult::ProtocolError, 408, "slow client"},
        {"504", base + "gateway-timeout", WebRequestResult::ProtocolError, 504, "upstream slow"},
        {"path redirect followed", base + "old", WebRequestResult::Success, 200, "moved here"},
        {"redirects across hosts and relative names", base + "hop", WebRequestResult::Success, 200, "moved here"},
        {"redirect loop stops at the limit", base + "loop", WebRequestResult::ProtocolError, 302, ""},
        {"redirects not followed with limit 0", base + "old", WebRequestResult::Success, 301, "", 0},
        {"connection closed mid-body", base + "dropped", WebRequestResult::ConnectionError, 0, ""},
        {"the whole body came before the break", base + "whole", WebRequestResult::Success, 200, "abc"},
        {"no server", base + "nobody-here", WebRequestResult::ConnectionError, 0, ""},
        {"connection failure after 2 s", base + "down", WebRequestResult::ConnectionError, 0, ""},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto request = WebRequest::Get(c.url);
        request.SetRedirectLimit(c.redirectLimit);
        // The scripted failure after 2 s comes well before this limit, so its row does not merely
        // show a time-out.
        request.SetTimeout(10);
        request.Send();
        // 100 frames of 0.5 s cover 50 s, far beyond the 10 s time-out, so a request that never
        // ends fails the assertion below instead of stepping through the default 100000 frames.
        TimeUntilDone(request, 0.5, 100);
        ASSERT_TRUE(request.isDone());
        EXPECT_EQ(request.result(), c.result) << request.error();
        EXPECT_EQ(request.responseCode(), c.code);
        EXPECT_EQ(request.text(), c.body);
        EXPECT_EQ(request.error().empty(), c.result == WebRequestResult::Success) << request.error();
    }
    // The limit counts followed redirects and the first request comes on top, so a limit of n
    // gives n + 1 requests.
    EXPECT_EQ(net->RequestCount(base + "loop"), static_cast<size_t>(WebRequest::kDefaultRedirectLimit) + 1);
    EXPECT_EQ(net->activeCount(), 0u);
}

TEST_F(ScriptedOutcomeTest, PostBodyAndHeadersAreSeenExactly) {
    const std::string url = "http://svc.test/ver/update";
    net->Respond(url, ScriptedResponse::Ok("{}"));
    // The NUL, the CR LF and the byte 0xFF would not survive being handled as a C string or as
    // lines of text; all six bytes must arrive.
    const std::vector<uint8_t> body = {'{', 0, '\r', '\n', 0xFF, '}'};
    auto request = WebRequest::Post(url, body);
    request.SetRequestHeader("Content-Type", "application/json");
    request.SetRequestHeader("Accept", "application/json");
    request.Send();
    TimeUntilDone(request);
    EXPECT_EQ(request.text(), "{}");
    ASSERT_EQ(net->requests().size(), 1u);
    const auto& seen = net->requests()[0];
    EXPECT_EQ(seen.method, "POST");
    EXPECT_EQ(seen.url, url);
    EXPECT_EQ(seen.body, body);
    // Comparing the whole list also shows that the order of setting is kept and no header is
    // added.
    EXPECT_EQ(seen.headers, (std::vector<WebRequest::Header>{{"Content-Type", "application/json"}, {"Accept", "application/json"}}));
}

// A 307 repeats the POST with its body, while a 302 turns it into a GET without one.
TEST_F(ScriptedOutcomeTest, RedirectsOfPostsKeepOrDropTheBodyLikeBrowsers) {
    struct Case {
        const char* path;
        const char* method;
        std::string body;
    } cases[] = {{"/keep", "POST", "data"}, {"/drop", "GET", ""}};
    for (auto& c : cases) {
        SCOPED_TRACE(c.path);
        // Clearing empties the request log, so index 1 is the follow-up request in the second
        // round too; the answers are registered after it.
        net->Clear();
        net->Respond("http://svc.test/keep", ScriptedResponse::Redirect("/end", 307));
        net->Respond("http://svc.test/drop", ScriptedResponse::Redirect("/end", 302));
        net->Respond("http://svc.test/end", ScriptedResponse::Ok("done"));
        auto request = WebRequest::Post(std::string("http://svc.test") + c.path, std::string_view("data"));
        request.Send();
        TimeUntilDone(request);
        EXPECT_EQ(request.text(), "done");
        ASSERT_EQ(net->requests().size(), 2u);
        EXPECT_EQ(net->requests()[1].url, "http://svc.test/end");
        EXPECT_EQ(net->requests()[1].method, c.method);
        EXPECT_EQ(net->requests()[1].bodyText(), c.body);
    }
}

TEST_F(ScriptedOutcomeTest, OneShotAnswersComeFirstThenTheStandingOne) {
    const std::string url = "http://cdn.test/f";
    // The standing answer is registered first and still waits until both one-shots are used up in
    // their order: 504, then the failure with code 0, then 200 twice.
    net->Respond(url, ScriptedResponse::Ok("good"));
    net->RespondOnce(url, ScriptedResponse::Status(504));
    net->RespondOnce(url, ScriptedResponse::Failure());
    std::vector<int64_t> codes;
    for (int i = 0; i < 4; ++i) {
        auto request = WebRequest::Get(url);
        request.Send();
        TimeUntilDone(request);
        codes.push_back(request.responseCode());
    }
    EXPECT_EQ(codes, (std::vector<int64_t>{504, 0, 200, 200}));
}

TEST_F(ScriptedOutcomeTest, FallbackAnswersUnlistedAddresses) {
    net->SetFallback([](const engine::ScriptedRequest& r) -> std::optional<ScriptedResponse> {
        // rfind with position 0 tries only the start of the address, which makes this a prefix
        // test. The prefix is 16 characters long, so substr(16) leaves "abc".
        if (r.url.rfind("http://cdn.test/", 0) == 0) return ScriptedResponse::Ok(r.url.substr(16));
        // With nullopt the address stays unanswered, and the request ends like one to a host
        // without a server.
        return std::nullopt;
    });
    auto listed = WebRequest::Get("http://cdn.test/abc");
    auto other = WebRequest::Get("http://elsewhere.test/abc");
    listed.Send();
    other.Send();
    TimeUntilDone(listed);
    TimeUntilDone(other);
    EXPECT_EQ(listed.text(), "abc");
    EXPECT_EQ(other.result(), WebRequestResult::ConnectionError);
}

} // namespace
