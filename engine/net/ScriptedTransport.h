#pragma once
// A web transport for unit tests: answers come from an in-process table, per
// address, and play out on the engine's clock (Time::realtimeSinceStartup,
// which follows the manual clock), so a 60-second time-out is tested by
// stepping frames, not by waiting. Redirects (3xx with a Location) are
// followed like the real transport does; an address without an answer in the
// table behaves like one with no server.
//
//   auto& net = engine::Network::UseScriptedTransport();
//   net.Respond(url, engine::ScriptedResponse::Status(504).After(3));
//   net.RespondOnce(url, engine::ScriptedResponse::Failure());   // used first
#include "engine/net/WebTransport.h"
#include "engine/net/WebRequest.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace engine {

struct ScriptedResponse {
    int64_t status = 200;
    std::vector<uint8_t> body;
    std::vector<WebRequest::Header> headers;
    // Seconds after the request was sent until the whole answer has come.
    double delay = 0;
    // No HTTP answer: after `delay` the request ends as a connection error.
    bool connectionFailure = false;
    // The connection breaks after this many body bytes (a connection error)
    // when that is fewer than the body has.
    std::optional<size_t> dropAfter;
    // The body streams at this rate from the moment the answer comes (0: all
    // of it at once).
    double bytesPerSecond = 0;
    // The server sends this many body bytes and then nothing more, keeping
    // the connection open (only a time-out or a low-speed limit ends it).
    std::optional<size_t> stallAfter;

    static ScriptedResponse Ok(std::string_view body = {});
    static ScriptedResponse Status(int64_t status, std::string_view body = {});
    static ScriptedResponse Failure();
    static ScriptedResponse Redirect(std::string location, int64_t status = 302);
    ScriptedResponse After(double seconds) const;
    ScriptedResponse WithHeader(std::string name, std::string value) const;
    ScriptedResponse DroppedAfter(size_t bytes) const;
    ScriptedResponse Streamed(double bytesPerSecond) const;
    ScriptedResponse StalledAfter(size_t bytes) const;
};

// A request as the scripted server saw it (one per hop of a redirect).
struct ScriptedRequest {
    std::string method;
    std::string url;
    std::vector<WebRequest::Header> headers;
    std::vector<uint8_t> body;
    double sentAt = 0;
    std::string bodyText() const { return std::string(body.begin(), body.end()); }
    std::optional<std::string> Header(const std::string& name) const;
};

class ScriptedTransport final : public WebTransport {
public:
    using Fallback = std::function<std::optional<ScriptedResponse>(const ScriptedRequest&)>;

    // The standing answer for `url`.
    void Respond(const std::string& url, ScriptedResponse response);
    // One-shot answers for `url`, used in order before the standing answer.
    void RespondOnce(const std::string& url, ScriptedResponse response);
    // Asked for addresses with no entry; no answer means no server.
    void SetFallback(Fallback fallback);
    // Forgets the table and the request log (running transfers keep their answers).
    void Clear();

    const std::vector<ScriptedRequest>& requests() const { return m_requests; }
    size_t RequestCount(const std::string& url) const;

    void Start(const std::shared_ptr<detail::WebTransfer>& transfer) override;
    void Abort(detail::WebTransfer& transfer) override;
    void Poll() override;
    size_t activeCount() const override { return m_active.size(); }

private:
    struct Active {
        std::shared_ptr<detail::WebTransfer> transfer;
        std::string url;
        std::string method;
        bool sendsBody = false;
        double startedAt = 0;   // the first hop: the time-out counts from here
        double answerAt = 0;
        int redirects = 0;
        ScriptedResponse response;
        bool answered = false;  // the final answer's headers have come
        size_t delivered = 0;   // body bytes handed over
        double speedWindowStart = 0;
        size_t speedWindowBytes = 0;
    };
    void Hop(Active& a, double now);
    // Takes the answer that has come: false when the transfer goes on (a
    // redirect), true when it ended or its body may now flow.
    bool Answer(Active& a);
    // Hands over the body bytes due by `now` and ends the transfer when the body is whole.
    void Stream(Active& a, double now);
    // The low-speed limit: true when too few bytes came over the last window.
    static bool TooSlow(Active& a, double now);

    std::map<std::string, ScriptedResponse> m_standing;
    std::map<std::string, std::deque<ScriptedResponse>> m_once;
    Fallback m_fallback;
    std::vector<ScriptedRequest> m_requests;
    std::vector<Active> m_active;
    std::vector<Active> m_startedWhilePolling;
    bool m_polling = false;
};

} // namespace engine
