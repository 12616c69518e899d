/*
 * Plays scripted HTTP answers to web transfers on the engine clock. Start makes the first Hop,
 * which logs the request, picks its answer and fixes when that answer is due. Each Poll then lets
 * Answer handle answers that are due, following redirects through further Hops, and lets Stream
 * hand body bytes to the transfer. Time-outs and the low-speed limit are checked in the same pass.
 * Transfers that are done leave the active list at the end of Poll, so the list does not change
 * while it is walked.
 */
#include "engine/net/ScriptedTransport.h"

#include "engine/core/Time.h"
#include "engine/net/detail/WebTransfer.h"

#include <algorithm>
#include <limits>

namespace engine {

namespace {

// Bodies are handed over in pieces of at most this size, so a download handler sees several calls
// for a large body.
constexpr size_t kChunkSize = 16 * 1024;

bool IsRedirect(int64_t status) {
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// Resolves a Location against the address it came from.
std::string Resolve(const std::string& base, const std::string& location) {
    if (location.rfind("http://", 0) == 0 || location.rfind("https://", 0) == 0) return location;
    auto scheme = base.find("://");
    size_t hostEnd = scheme == std::string::npos ? std::string::npos : base.find('/', scheme + 3);
    std::string origin = hostEnd == std::string::npos ? base : base.substr(0, hostEnd);
    if (!location.empty() && location[0] == '/') return origin + location;
    std::string path = hostEnd == std::string::npos ? "/" : base.substr(hostEnd);
    // The query goes first, since a slash inside it, as in "/a/b?p=x/y", would be taken for the
    // end of the directory.
    path = path.substr(0, path.find_first_of("?#"));
    return origin + path.substr(0, path.rfind('/') + 1) + location;
}

std::optional<std::string> FindHeader(const std::vector<WebRequest::Header>& headers, const std::string& name) {
    for (auto& [n, v] : headers)
        if (detail::SameHeaderName(n, name)) return v;
    return std::nullopt;
}

} // namespace

ScriptedResponse ScriptedResponse::Ok(std::string_view body) { return Status(200, body); }

ScriptedResponse ScriptedResponse::Status(int64_t status, std::string_view body) {
    ScriptedResponse r;
    r.status = status;
    r.body.assign(body.begin(), body.end());
    return r;
}

ScriptedResponse ScriptedResponse::Failure() {
    ScriptedResponse r;
    r.status = 0;
    r.connectionFailure = true;
    return r;
}

ScriptedResponse ScriptedResponse::Redirect(std::string location, int64_t status) {
    return Status(status).WithHeader("Location", std::move(location));
}

// This and the modifiers below change a copy and return it, so calls can be chained and one answer
// can serve as the base for several.
ScriptedResponse ScriptedResponse::After(double seconds) const {
    ScriptedResponse r = *this;
    r.delay = seconds;
    return r;
}

ScriptedResponse ScriptedResponse::WithHeader(std::string name, std::string value) const {
    ScriptedResponse r = *this;
    r.headers.emplace_back(std::move(name), std::move(value));
    return r;
}

ScriptedResponse ScriptedResponse::DroppedAfter(size_t bytes) const {
    ScriptedResponse r = *this;
    r.dropAfter = bytes;
    return r;
}

ScriptedResponse ScriptedResponse::Streamed(double rate) const {
    ScriptedResponse r = *this;
    r.bytesPerSecond = rate;
    return r;
}

ScriptedResponse ScriptedResponse::StalledAfter(size_t bytes) const {
    ScriptedResponse r = *this;
    r.stallAfter = bytes;
    return r;
}

std::optional<std::string> ScriptedRequest::Header(const std::string& name) const { return FindHeader(headers, name); }

void ScriptedTransport::Respond(const std::string& url, ScriptedResponse response) { m_standing[url] = std::move(response); }

void ScriptedTransport::RespondOnce(const std::string& url, ScriptedResponse response) {
    m_once[url].push_back(std::move(response));
}

void ScriptedTransport::SetFallback(Fallback fallback) { m_fallback = std::move(fallback); }

void ScriptedTransport::Clear() {
    m_standing.clear();
    m_once.clear();
    m_fallback = nullptr;
    m_requests.clear();
}

// Counts hops, not transfers: a redirected transfer adds one to each address it visits. Addresses
// must match exactly.
size_t ScriptedTransport::RequestCount(const std::string& url) const {
    return static_cast<size_t>(std::count_if(m_requests.begin(), m_requests.end(), [&](auto& r) { return r.url == url; }));
}

// The address and method are copied because redirects rewrite them, while the transfer keeps what
// the caller asked for. A transfer started from a hook during Poll goes to a separate list, as
// growing m_active there would invalidate the reference Poll is working on.
void ScriptedTransport::Start(const std::shared_ptr<detail::WebTransfer>& transfer) {
    Active a;
    a.transfer = transfer;
    a.url = transfer->url;
    a.method = transfer->method;
    a.sendsBody = transfer->isPost();
    a.startedAt = Time::realtimeSinceStartup();
    a.speedWindowStart = a.startedAt;
    Hop(a, a.startedAt);
    (m_polling ? m_startedWhilePolling : m_active).push_back(std::move(a));
}

void ScriptedTransport::Hop(Active& a, double now) {
    ScriptedRequest seen;
    seen.method = a.method;
    seen.url = a.url;
    seen.headers = a.transfer->requestHeaders;
    // After a redirect that turned POST into GET, the logged request has no body.
    if (a.sendsBody) seen.body = a.transfer->uploadData;
    seen.sentAt = now;

    std::optional<ScriptedResponse> answer;
    // The order is one-shot, standing, fallback. A used-up one-shot queue stays in the map empty,
    // hence the check before front().
    if (auto q = m_once.find(a.url); q != m_once.end() && !q->second.empty()) {
        answer = std::move(q->second.front());
        q->second.pop_front();
    } else if (auto s = m_standing.find(a.url); s != m_standing.end()) {
        answer = s->second;
    } else if (m_fallback) {
        answer = m_fallback(seen);
    }
    // Logged after the fallback ran, so a fallback that reads requests() does not find the current
    // request there yet.
    m_requests.push_back(std::move(seen));
    // The active transfer owns its answer, which is why Clear or a new Respond does not alter one
    // already under way.
    a.response = answer ? std::move(*answer) : ScriptedResponse::Failure();
    a.answerAt = now + std::max(0.0, a.response.delay);
}

void ScriptedTransport::Abort(detail::WebTransfer& transfer) {
    if (m_polling) return; // the caller marks it done; Poll sweeps it
    // Outside Poll the entry can be erased at once; this also drops its share in the transfer.
    m_active.erase(std::remove_if(m_active.begin(), m_active.end(), [&](auto& a) { return a.transfer.get() == &transfer; }),
                   m_active.end());
}

bool ScriptedTransport::Answer(Active& a) {
    detail::WebTransfer& t = *a.transfer;
    const ScriptedResponse& r = a.response;
    if (r.connectionFailure) {
        t.FinishWithoutAnswer("Cannot connect to destination host");
        return true;
    }
    // With a limit of 0, or with no Location header, a 3xx is treated as the final answer and its
    // body is delivered.
    if (IsRedirect(r.status) && t.redirectLimit > 0) {
        if (auto location = FindHeader(r.headers, "Location")) {
            // With a limit of 2, two redirects are followed and the third ends the transfer,
            // keeping the headers and status of that third answer.
            if (a.redirects >= t.redirectLimit) {
                t.responseHeaders = r.headers;
                t.Finish(WebRequestResult::ProtocolError, r.status, "Redirect limit exceeded");
                return true;
            }
            a.redirects++;
            // A 303 turns any method into GET, 301 and 302 do so for POST, and 307 and 308 repeat
            // the method and body.
            if (r.status == 303 || ((r.status == 301 || r.status == 302) && a.method == "POST")) {
                a.method = "GET";
                a.sendsBody = false;
            }
            a.url = Resolve(a.url, *location);
            Hop(a, a.answerAt); // the next request leaves when the redirect came
            return false;
        }
    }
    // Headers and status must be in place before Stream runs, because the first Deliver passes
    // them to the download handler.
    t.responseHeaders = r.headers;
    t.answerStatus = r.status;
    a.answered = true;
    return true;
}

void ScriptedTransport::Stream(Active& a, double now) {
    detail::WebTransfer& t = *a.transfer;
    const ScriptedResponse& r = a.response;
    size_t available = r.body.size();
    if (r.dropAfter) available = std::min(available, *r.dropAfter);
    if (r.stallAfter) available = std::min(available, *r.stallAfter);
    size_t due = available;
    if (r.bytesPerSecond > 0) {
        // At 1000 bytes per second, 1.5 seconds after the answer came, 1500 bytes are due in
        // total; the loop hands over what was not delivered before.
        const double sent = std::max(0.0, now - a.answerAt) * r.bytesPerSecond;
        due = std::min(available, static_cast<size_t>(sent));
    }
    while (a.delivered < due) {
        if (t.done) return; // aborted from a chunk hook
        const size_t n = std::min(kChunkSize, due - a.delivered);
        // A refused chunk ends the transfer as a data error, unless the handler's code has already
        // ended it, for example by aborting. The empty reason lets Finish use the handler's own
        // message.
        if (!t.Deliver(r.body.data() + a.delivered, n)) {
            if (!t.done) t.FinishDataError(r.status, std::string());
            return;
        }
        a.delivered += n;
    }
    if (t.done) return;
    // The whole body is tested first, so a drop point at or past its end has no effect. A stalled
    // body matches neither case and stays active until a limit or an abort ends it.
    if (a.delivered == r.body.size()) {
        t.FinishWithAnswer(r.status);
    } else if (r.dropAfter && a.delivered >= *r.dropAfter) {
        t.FinishWithoutAnswer("Connection closed before the whole body came");
    }
}

bool ScriptedTransport::TooSlow(Active& a, double now) {
    const detail::WebTransfer& t = *a.transfer;
    // Nothing is judged until a full window has passed. With 100 bytes per second over 5 seconds,
    // fewer than 500 new bytes fail; otherwise the next window starts at this poll.
    if (t.lowSpeedLimit <= 0 || t.lowSpeedSeconds <= 0 || now - a.speedWindowStart < t.lowSpeedSeconds) return false;
    const double needed = static_cast<double>(t.lowSpeedLimit) * t.lowSpeedSeconds;
    if (static_cast<double>(a.delivered - a.speedWindowBytes) < needed) return true;
    a.speedWindowStart = now;
    a.speedWindowBytes = a.delivered;
    return false;
}

void ScriptedTransport::Poll() {
    const double now = Time::realtimeSinceStartup();
    m_polling = true;
    for (auto& a : m_active) {
        detail::WebTransfer& t = *a.transfer;
        const double deadline =
            t.timeoutSeconds > 0 ? a.startedAt + t.timeoutSeconds : std::numeric_limits<double>::infinity();
        // Redirects that are already due are followed within one poll. With hops sent at 0 and
        // answered after 1 second each, a poll at 3 seconds sends the second at 1 and has its
        // answer at 2.
        while (!t.done && !a.answered) {
            // Comparing with the deadline as well keeps a late frame from accepting an answer that
            // came after the time-out.
            if (a.answerAt <= now && a.answerAt <= deadline) {
                if (!Answer(a)) continue; // a redirect: the next hop
            } else if (now >= deadline) {
                t.FinishWithoutAnswer("Request timeout");
            } else if (a.response.connectionFailure && t.connectTimeoutSeconds > 0 &&
                       now >= a.startedAt + t.connectTimeoutSeconds) {
                t.FinishWithoutAnswer("Connection timed out after " + std::to_string(t.connectTimeoutSeconds) + " seconds");
            }
            break;
        }
        if (t.done) continue;
        // Bytes are counted up to the deadline at most. With a deadline of 5 seconds and a poll at
        // 6, the last second's bytes are not delivered.
        if (a.answered) Stream(a, std::min(now, deadline));
        if (t.done) continue;
        if (now >= deadline) {
            // Reached after streaming, so a body that was complete by the deadline has already
            // finished normally.
            t.FinishWithoutAnswer("Request timeout");
        } else if (TooSlow(a, now)) {
            t.FinishWithoutAnswer("Operation too slow. Less than " + std::to_string(t.lowSpeedLimit) +
                                  " bytes/sec transferred the last " + std::to_string(t.lowSpeedSeconds) + " seconds");
        }
    }
    m_polling = false;
    // Sweeping by the done flag also removes transfers aborted during the loop, which Abort had
    // left in place.
    m_active.erase(std::remove_if(m_active.begin(), m_active.end(), [](auto& a) { return a.transfer->done; }),
                   m_active.end());
    // Transfers started during the loop join now and get their first poll next time; those aborted
    // meanwhile are dropped.
    for (auto& a : m_startedWhilePolling)
        if (!a.transfer->done) m_active.push_back(std::move(a));
    m_startedWhilePolling.clear();
}

} // namespace engine
