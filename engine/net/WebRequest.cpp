/*
 * Implements the request handle that game code configures, sends and reads, and the shared
 * transfer state that a transport fills in. Setters write into the transfer until Send marks it
 * sent; Send then ends it at once or passes it to the transport, and the returned wait watches its
 * done flag. An ending has two steps: Conclude completes the download handler and settles the
 * outcome, then Publish copies that outcome into the fields the request reads. Finish does both in
 * one go on the main thread.
 */
#include "engine/net/WebRequest.h"

#include "engine/core/Application.h"
#include "engine/core/Errors.h"
#include "engine/core/Thread.h"
#include "engine/net/Network.h"
#include "engine/net/WebTransport.h"
#include "engine/net/detail/WebTransfer.h"

#include <algorithm>
#include <cctype>

namespace engine {

const char* WebRequestResultName(WebRequestResult result) {
    switch (result) {
    case WebRequestResult::InProgress: return "InProgress";
    case WebRequestResult::Success: return "Success";
    case WebRequestResult::ConnectionError: return "ConnectionError";
    case WebRequestResult::ProtocolError: return "ProtocolError";
    case WebRequestResult::DataProcessingError: return "DataProcessingError";
    }
    // Reached only by a value outside the enumerators; having no default case lets a compiler warn
    // when a new one is not named above.
    return "Unknown";
}

namespace detail {

bool SameHeaderName(const std::string& a, const std::string& b) {
    // The sizes are compared first because std::equal reads as many characters of b as a has. The
    // casts matter too: tolower is undefined for a negative char.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

const std::string* WebTransfer::FindRequestHeader(const std::string& name) const {
    for (auto& [n, v] : requestHeaders)
        if (SameHeaderName(n, name)) return &v;
    return nullptr;
}

void WebTransfer::GiveAnswerHead() {
    // Both Deliver and Conclude call this, so an answer without a body still shows its head to the
    // handler, and one with many chunks shows it once.
    if (answerHeadGiven) return;
    answerHeadGiven = true;
    downloadHandler->SetAnswerHead(answerStatus, responseHeaders);
}

bool WebTransfer::Deliver(const uint8_t* data, size_t size) {
    if (done) return false;
    // The handler learns the status and headers before its first byte, so it can tell an error
    // page from the wanted body.
    GiveAnswerHead();
    return downloadHandler->Receive(data, size);
}

WebTransfer::Outcome WebTransfer::WithAnswer(int64_t status) {
    // The border is 400: status 399 gives Success with no error text, 404 gives ProtocolError with
    // "HTTP status 404".
    return {status >= 400 ? WebRequestResult::ProtocolError : WebRequestResult::Success, status,
            status >= 400 ? "HTTP status " + std::to_string(status) : std::string()};
}

WebTransfer::Outcome WebTransfer::WithoutAnswer(std::string why) {
    return {WebRequestResult::ConnectionError, 0, std::move(why)};
}

void WebTransfer::FinishWithAnswer(int64_t status) {
    Outcome o = WithAnswer(status);
    Finish(o.result, o.code, std::move(o.error));
}

void WebTransfer::FinishWithoutAnswer(std::string why) {
    Finish(WebRequestResult::ConnectionError, 0, std::move(why));
}

void WebTransfer::FinishDataError(int64_t status, std::string why) {
    Finish(WebRequestResult::DataProcessingError, status, std::move(why));
}

void WebTransfer::Finish(WebRequestResult r, int64_t code, std::string why) {
    // Checked before Conclude, not just in Publish, so that a second ending does not complete the
    // handler again.
    if (done) return;
    Publish(Conclude(r, code, std::move(why)));
}

WebTransfer::Outcome WebTransfer::Conclude(WebRequestResult r, int64_t code, std::string why) {
    // Headers of an answer that broke off must not show beside response code 0.
    if (r == WebRequestResult::ConnectionError) responseHeaders.clear();
    if (r == WebRequestResult::Success || r == WebRequestResult::ProtocolError) {
        // Zero means no status was noted while receiving, so the final code stands in before the
        // handler sees the head.
        if (answerStatus == 0) answerStatus = code;
        GiveAnswerHead();
    }
    // Complete stands first in the condition so that it runs for every result, failures included;
    // with the operands swapped, a connection error would leave the handler uncompleted. The code
    // is kept when the result changes: a 200 whose body could not be kept ends as
    // DataProcessingError with code 200.
    if (!downloadHandler->Complete(r) && (r == WebRequestResult::Success || r == WebRequestResult::ProtocolError)) {
        r = WebRequestResult::DataProcessingError;
        why = downloadHandler->error();
    }
    if (r == WebRequestResult::DataProcessingError && why.empty()) why = downloadHandler->error();
    return {r, code, std::move(why)};
}

void WebTransfer::Publish(Outcome o) {
    if (done) return;
    // The transport no longer carries the transfer, so the pointer goes before done is set and the
    // wait from Send can end.
    transport = nullptr;
    result = o.result;
    responseCode = o.code;
    error = std::move(o.error);
    done = true;
}

} // namespace detail

namespace {

bool IsHeaderSafe(const std::string& s) {
    // The explicit length 3 keeps the NUL in the search set; built from the bare literal, the
    // string would stop before it.
    return s.find_first_of(std::string("\r\n\0", 3)) == std::string::npos;
}

} // namespace

WebRequest::WebRequest(std::string url, std::string method) : m_transfer(std::make_shared<detail::WebTransfer>()) {
    // The comparison is exact, so "get" in lower case throws as well.
    if (method != "GET" && method != "POST") throw ArgumentException("unsupported HTTP method \"" + method + "\"");
    m_transfer->url = std::move(url);
    m_transfer->method = std::move(method);
    m_transfer->downloadHandler = std::make_unique<DownloadHandlerBuffer>();
}

WebRequest WebRequest::Get(std::string url) { return WebRequest(std::move(url), "GET"); }

WebRequest WebRequest::Post(std::string url, std::vector<uint8_t> body) {
    WebRequest r(std::move(url), "POST");
    r.m_transfer->uploadData = std::move(body);
    return r;
}

WebRequest WebRequest::Post(std::string url, std::string_view body) {
    // The explicit vector selects the other overload. The bytes are copied as they are, with no
    // terminator added.
    return Post(std::move(url), std::vector<uint8_t>(body.begin(), body.end()));
}

WebRequest::WebRequest(WebRequest&&) noexcept = default;

WebRequest& WebRequest::operator=(WebRequest&& o) noexcept {
    // Without this test, assigning a request to itself would abort it. The old transfer is aborted
    // before it is replaced because a transport may share ownership and would carry it on with
    // nobody reading the result.
    if (this != &o) {
        Abort();
        m_transfer = std::move(o.m_transfer);
    }
    return *this;
}

WebRequest::~WebRequest() {
    if (m_transfer) Abort();
}

detail::WebTransfer& WebRequest::T() const {
    // A move leaves the source without a transfer, so its accessors throw here instead of
    // following a null pointer.
    if (!m_transfer) throw InvalidOperationException("the web request was moved from");
    return *m_transfer;
}

// Gate for the setters. Completion does not clear the sent flag, so a finished request stays as
// locked as a running one; `what` only completes the message.
detail::WebTransfer& WebRequest::Unsent(const char* what) {
    auto& t = T();
    if (t.sent) throw InvalidOperationException(std::string("cannot change ") + what + " of a web request that was sent");
    return t;
}

const std::string& WebRequest::url() const { return T().url; }
const std::string& WebRequest::method() const { return T().method; }

void WebRequest::SetRequestHeader(const std::string& name, const std::string& value) {
    auto& t = Unsent("the headers");
    if (name.empty() || name.find(':') != std::string::npos || name.find(' ') != std::string::npos || !IsHeaderSafe(name))
        throw ArgumentException("invalid HTTP header name \"" + name + "\"");
    if (!IsHeaderSafe(value)) throw ArgumentException("the value of HTTP header \"" + name + "\" holds a line break or NUL");
    // Setting "content-type" after "Content-Type" replaces the value but keeps the first spelling
    // and position.
    for (auto& [n, v] : t.requestHeaders) {
        if (detail::SameHeaderName(n, name)) {
            v = value;
            return;
        }
    }
    t.requestHeaders.emplace_back(name, value);
}

std::optional<std::string> WebRequest::GetRequestHeader(const std::string& name) const {
    if (auto* v = T().FindRequestHeader(name)) return *v;
    return std::nullopt;
}

const std::vector<WebRequest::Header>& WebRequest::requestHeaders() const { return T().requestHeaders; }

void WebRequest::SetUploadData(std::vector<uint8_t> body) { Unsent("the body").uploadData = std::move(body); }
const std::vector<uint8_t>& WebRequest::uploadData() const { return T().uploadData; }

void WebRequest::SetTimeout(int seconds) { Unsent("the time-out").timeoutSeconds = std::max(0, seconds); }
int WebRequest::timeout() const { return T().timeoutSeconds; }

void WebRequest::SetConnectTimeout(int seconds) {
    Unsent("the connect time-out").connectTimeoutSeconds = std::max(0, seconds);
}
int WebRequest::connectTimeout() const { return T().connectTimeoutSeconds; }

void WebRequest::SetLowSpeedLimit(int64_t bytesPerSecond, int seconds) {
    auto& t = Unsent("the low-speed limit");
    // Half a limit counts as none: 1024 bytes per second over 0 seconds stores 0 for both, so the
    // two getters agree.
    const bool on = bytesPerSecond > 0 && seconds > 0;
    t.lowSpeedLimit = on ? bytesPerSecond : 0;
    t.lowSpeedSeconds = on ? seconds : 0;
}
int64_t WebRequest::lowSpeedLimit() const { return T().lowSpeedLimit; }
int WebRequest::lowSpeedTime() const { return T().lowSpeedSeconds; }

void WebRequest::SetRedirectLimit(int limit) { Unsent("the redirect limit").redirectLimit = std::max(0, limit); }
int WebRequest::redirectLimit() const { return T().redirectLimit; }

void WebRequest::SetDownloadHandler(std::unique_ptr<DownloadHandler> handler) {
    // Conclude and downloadedBytes use the handler without a null check, so a null must not get
    // in.
    if (!handler) throw ArgumentNullException("a web request needs a download handler");
    Unsent("the download handler").downloadHandler = std::move(handler);
}

DownloadHandler* WebRequest::downloadHandler() const { return T().downloadHandler.get(); }

WaitUntil WebRequest::Send() {
    VELA_ASSERT_MAIN_THREAD("WebRequest::Send");
    auto& t = T();
    if (t.sent) throw InvalidOperationException("a web request is sent only once");
    t.sent = true;
    // The wait holds its own share, so it may outlive the WebRequest. Destroying the request
    // aborts the transfer, which sets done, so the wait still ends.
    std::shared_ptr<detail::WebTransfer> transfer = m_transfer;
    if (Application::internetReachability() == NetworkReachability::NotReachable) {
        t.FinishWithoutAnswer("Cannot connect to destination host: the internet is not reachable");
    } else {
        Network::EnsureFrameHook();
        // The clock starts before the transport is looked up, so the time of that call counts as
        // start time too.
        const auto start = std::chrono::steady_clock::now();
        WebTransport& transport = Network::transport();
        // Set before Start so that Abort can find the transport from then on; Publish clears it
        // again.
        t.transport = &transport;
        transport.Start(transfer);
        detail::AddStartTime(std::chrono::steady_clock::now() - start);
    }
    return WaitUntil{[transfer] { return transfer->done; }};
}

void WebRequest::Abort() {
    if (!m_transfer) return;
    auto& t = *m_transfer;
    if (!t.sent || t.done) return;
    // A transfer that had already ended on the network thread is completed
    // by its transport here, with its own outcome.
    if (t.transport) t.transport->Abort(t);
    // If the transport did not finish the transfer itself, it is concluded here, after the
    // transport has let go, so the handler is completed on this path as well.
    if (!t.done) t.FinishWithoutAnswer("Request aborted");
}

bool WebRequest::isSent() const { return T().sent; }
bool WebRequest::isDone() const { return T().done; }
WebRequestResult WebRequest::result() const { return T().result; }
int64_t WebRequest::responseCode() const { return T().responseCode; }
const std::string& WebRequest::error() const { return T().error; }

std::optional<std::string> WebRequest::GetResponseHeader(const std::string& name) const {
    // When a header came more than once, the first one is returned; responseHeaders gives them
    // all.
    for (auto& [n, v] : T().responseHeaders)
        if (detail::SameHeaderName(n, name)) return v;
    return std::nullopt;
}

const std::vector<WebRequest::Header>& WebRequest::responseHeaders() const { return T().responseHeaders; }

uint64_t WebRequest::downloadedBytes() const { return T().downloadHandler->receivedBytes(); }

const std::vector<uint8_t>& WebRequest::data() const {
    // Static, so the reference returned for other handlers stays valid after the call.
    static const std::vector<uint8_t> kEmpty;
    if (auto* b = dynamic_cast<DownloadHandlerBuffer*>(T().downloadHandler.get())) return b->data();
    return kEmpty;
}

std::string WebRequest::text() const {
    const auto& d = data();
    // Copies the body on each call, byte for byte: no charset is decoded and NUL bytes stay in.
    return std::string(d.begin(), d.end());
}

} // namespace engine
