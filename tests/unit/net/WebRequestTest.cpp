// The request object itself: misuse, abort and drop, re-entrant use from
// chunk hooks, the offline setting and the frame hook across engine resets.
#include "tests/unit/net/NetTestFixture.h"

#include "engine/core/Application.h"
#include "engine/core/Errors.h"

#include <functional>

namespace {

using engine::Engine;
using engine::ScriptedResponse;
using engine::WebRequest;
using engine::WebRequestResult;

class WebRequestTest : public vela::test::ScriptedNetTest {};

// Each row builds its own request and steps no frame, so the throw must come from the call itself.
// A CR LF in a header value would begin a new header line and a colon would end the name early,
// hence both are refused. The NUL row gives the length 3 because a string made from the plain
// literal would stop at the NUL.
TEST_F(WebRequestTest, MisuseThrows) {
    enum class Throws { Argument, InvalidOperation };
    struct Case {
        const char* name;
        std::function<void()> act;
        Throws expected;
    } cases[] = {
        {"unsupported method", [] { WebRequest("http://a.test/", "PUT"); }, Throws::Argument},
        {"line break in a header value", [] { WebRequest::Get("http://a.test/").SetRequestHeader("X-A", "v\r\nX-Forged: 1"); }, Throws::Argument},
        {"NUL in a header value", [] { WebRequest::Get("http://a.test/").SetRequestHeader("X-A", std::string("v\0w", 3)); }, Throws::Argument},
        {"colon in a header name", [] { WebRequest::Get("http://a.test/").SetRequestHeader("X-A: b", "v"); }, Throws::Argument},
        {"empty header name", [] { WebRequest::Get("http://a.test/").SetRequestHeader("", "v"); }, Throws::Argument},
        {"no download handler", [] { WebRequest::Get("http://a.test/").SetDownloadHandler(nullptr); }, Throws::Argument},
        {"sent twice", [] {
             auto r = WebRequest::Get("http://a.test/");
             r.Send();
             r.Send();
         }, Throws::InvalidOperation},
        {"header after sending", [] {
             auto r = WebRequest::Get("http://a.test/");
             r.Send();
             r.SetRequestHeader("X-A", "b");
         }, Throws::InvalidOperation},
        {"time-out after sending", [] {
             auto r = WebRequest::Get("http://a.test/");
             r.Send();
             r.SetTimeout(3);
         }, Throws::InvalidOperation},
        {"use after move", [] {
             auto r = WebRequest::Get("http://a.test/");
             // The move hands the request over to moved and leaves r without one, so even a plain
             // query on r throws.
             auto moved = std::move(r);
             (void)r.isDone();
         }, Throws::InvalidOperation},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.expected == Throws::Argument) EXPECT_THROW(c.act(), engine::ArgumentException);
        else EXPECT_THROW(c.act(), engine::InvalidOperationException);
    }
}

TEST_F(WebRequestTest, AbortAndDropEndRunningRequests) {
    net->Respond("http://a.test/slow", ScriptedResponse::Ok("late").After(5));
    auto aborted = WebRequest::Get("http://a.test/slow");
    auto unsent = WebRequest::Get("http://a.test/slow");
    unsent.Abort();
    EXPECT_FALSE(unsent.isDone()) << "aborting an unsent request does nothing";
    aborted.Send();
    {
        auto dropped = WebRequest::Get("http://a.test/slow");
        dropped.Send();
        // Only the two sent requests count as active, not the unsent one. When dropped goes out of
        // scope its destructor ends its request, which brings the count to 1.
        EXPECT_EQ(net->activeCount(), 2u);
    }
    EXPECT_EQ(net->activeCount(), 1u);
    aborted.Abort();
    EXPECT_TRUE(aborted.isDone());
    EXPECT_EQ(aborted.result(), WebRequestResult::ConnectionError);
    EXPECT_EQ(aborted.error(), "Request aborted");
    EXPECT_EQ(net->activeCount(), 0u);
    // 600 frames are 10 s, past the 5 s at which the scripted answer was due.
    Engine::Instance().RunFrames(10 * 60);
    EXPECT_EQ(aborted.error(), "Request aborted") << "the answer that comes later is not delivered";
    EXPECT_TRUE(aborted.text().empty());
}

// Both hooks run inside the poll that delivers the bodies: one ends its own request there and the
// other adds a new one, so the set of running requests changes while the transport works through
// it.
TEST_F(WebRequestTest, ChunkHooksMayAbortTheirRequestOrStartOthers) {
    net->Respond("http://a.test/big", ScriptedResponse::Ok(std::string(100000, 'b')));
    net->Respond("http://a.test/small", ScriptedResponse::Ok("s"));
    auto big = WebRequest::Get("http://a.test/big");
    auto starter = WebRequest::Get("http://a.test/big");
    // The optional lives outside the hook to keep the new request alive after the hook returns; a
    // local one would be dropped, which ends it.
    std::optional<WebRequest> started;
    int bigChunks = 0;
    auto handler = std::make_unique<engine::DownloadHandlerBuffer>();
    handler->SetChunkHook([&](const uint8_t*, size_t) {
        // The 100000 bytes must come in at least two chunks for this to fire. Data has been
        // delivered by then, yet the text is empty after the abort.
        if (++bigChunks == 2) big.Abort();
    });
    big.SetDownloadHandler(std::move(handler));
    auto starterHandler = std::make_unique<engine::DownloadHandlerBuffer>();
    starterHandler->SetChunkHook([&](const uint8_t*, size_t) {
        // The hook runs for every chunk, so without this check each further chunk would replace
        // the request and start it anew.
        if (!started) {
            started.emplace(WebRequest::Get("http://a.test/small"));
            started->Send();
        }
    });
    starter.SetDownloadHandler(std::move(starterHandler));
    big.Send();
    starter.Send();
    Engine::Instance().RunFrames(1);
    EXPECT_EQ(bigChunks, 2) << "no chunk after the abort";
    EXPECT_EQ(big.error(), "Request aborted");
    EXPECT_TRUE(big.text().empty());
    EXPECT_EQ(starter.result(), WebRequestResult::Success);
    ASSERT_TRUE(started.has_value());
    EXPECT_FALSE(started->isDone()) << "a request started during a poll runs from the next one";
    Engine::Instance().RunFrames(1);
    EXPECT_EQ(started->text(), "s");
    EXPECT_EQ(net->activeCount(), 0u);
}

TEST_F(WebRequestTest, OfflineRequestsEndAtOnceWithoutBeingSent) {
    engine::Application::SetInternetReachability(engine::NetworkReachability::NotReachable);
    net->Respond("http://a.test/f", ScriptedResponse::Ok("x"));
    auto request = WebRequest::Get("http://a.test/f");
    request.Send();
    // Reachability counts at the moment of Send: it is restored before the checks and no frame
    // runs, yet the request is already done and the transport has not seen it.
    engine::Application::SetInternetReachability(engine::NetworkReachability::ReachableViaLocalAreaNetwork);
    EXPECT_TRUE(request.isDone());
    EXPECT_EQ(request.result(), WebRequestResult::ConnectionError);
    EXPECT_EQ(request.responseCode(), 0);
    EXPECT_TRUE(net->requests().empty());
}

TEST_F(WebRequestTest, RequestsStillRunAfterAnEngineReset) {
    net->Respond("http://a.test/f", ScriptedResponse::Ok("x"));
    auto before = WebRequest::Get("http://a.test/f");
    // This first request makes sure that whatever drives requests from the frame loop was in place
    // before the reset; without it, a hook installed just once would still pass.
    before.Send();
    Engine::Instance().RunFrames(1);
    ASSERT_TRUE(before.isDone());
    Engine::Instance().Reset(); // drops every frame hook
    auto after = WebRequest::Get("http://a.test/f");
    after.Send();
    Engine::Instance().RunFrames(1);
    EXPECT_TRUE(after.isDone());
    EXPECT_EQ(after.text(), "x");
}

// The header is found although the case of its name differs. X-Hop belonged to the redirect and is
// gone, and an absent header gives nullopt rather than an empty string.
TEST_F(WebRequestTest, ResponseHeadersAreThoseOfTheFinalAnswer) {
    net->Respond("http://a.test/old", ScriptedResponse::Redirect("/new").WithHeader("X-Hop", "1"));
    net->Respond("http://a.test/new", ScriptedResponse::Ok("x").WithHeader("Content-Type", "text/plain"));
    auto request = WebRequest::Get("http://a.test/old");
    request.Send();
    TimeUntilDone(request);
    EXPECT_EQ(request.GetResponseHeader("content-type"), "text/plain");
    EXPECT_EQ(request.GetResponseHeader("X-Hop"), std::nullopt);
}

} // namespace
