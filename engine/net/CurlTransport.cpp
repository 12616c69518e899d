#include "engine/net/CurlTransport.h"

#include "engine/net/TlsTrust.h"
#include "engine/net/detail/ResponseHeaderLines.h"
#include "engine/net/detail/WebTransfer.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <mutex>
#include <string>
#include <vector>

namespace engine {

namespace {

constexpr const char* kUserAgent = "VelaPlayer/1.0";
constexpr long kReceiveBufferSize = 64 * 1024;

CURLM* Multi(void* m) { return static_cast<CURLM*>(m); }

} // namespace

struct CurlTransport::Easy {
    CURL* handle = nullptr;
    curl_slist* headers = nullptr;
    std::shared_ptr<detail::WebTransfer> transfer;
    char errorBuffer[CURL_ERROR_SIZE] = {};
    bool handlerRefused = false;

    ~Easy() {
        if (handle) curl_easy_cleanup(handle);
        if (headers) curl_slist_free_all(headers);
    }

    static size_t Write(char* data, size_t size, size_t count, void* user) {
        auto* e = static_cast<Easy*>(user);
        const size_t n = size * count;
        if (!e->transfer->Deliver(reinterpret_cast<const uint8_t*>(data), n)) {
            e->handlerRefused = true;
            return n == 0 ? 1 : 0; // any count but n makes libcurl stop with a write error
        }
        return n;
    }

    static size_t Header(char* data, size_t size, size_t count, void* user) {
        auto* e = static_cast<Easy*>(user);
        const size_t n = size * count;
        const std::string_view line(data, n);
        if (line.rfind("HTTP/", 0) == 0) {
            const std::string status(line);
            auto space = status.find(' ');
            e->transfer->answerStatus = space == std::string::npos ? 0 : std::atoll(status.c_str() + space + 1);
        }
        detail::AddResponseHeaderLine(e->transfer->responseHeaders, line);
        return n;
    }
};

CurlTransport::CurlTransport() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    m_multi = curl_multi_init();
}

CurlTransport::~CurlTransport() {
    for (auto& [t, e] : m_active) curl_multi_remove_handle(Multi(m_multi), e->handle);
    m_active.clear();
    for (auto& e : m_released) curl_multi_remove_handle(Multi(m_multi), e->handle);
    m_released.clear();
    curl_multi_cleanup(Multi(m_multi));
}

void CurlTransport::Start(const std::shared_ptr<detail::WebTransfer>& transfer) {
    auto e = std::make_unique<Easy>();
    e->transfer = transfer;
    e->handle = curl_easy_init();
    if (!e->handle) {
        transfer->FinishWithoutAnswer("cannot make a libcurl handle");
        return;
    }
    CURL* h = e->handle;
    const detail::WebTransfer& t = *transfer;
    curl_easy_setopt(h, CURLOPT_URL, t.url.c_str());
    curl_easy_setopt(h, CURLOPT_PRIVATE, e.get());
    curl_easy_setopt(h, CURLOPT_ERRORBUFFER, e->errorBuffer);
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
    // A request that starts on https stays on https: a redirect to plain http would drop its protection.
    const bool secure = t.url.size() >= 8 && std::equal(t.url.begin(), t.url.begin() + 8, "https://", [](char a, char b) {
        return std::tolower(static_cast<unsigned char>(a)) == b;
    });
    curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, secure ? "https" : "http,https");
    TlsTrust::ApplyTo(h);
    curl_easy_setopt(h, CURLOPT_BUFFERSIZE, kReceiveBufferSize);
    if (t.redirectLimit > 0) {
        curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 1L);
        curl_easy_setopt(h, CURLOPT_MAXREDIRS, static_cast<long>(t.redirectLimit));
    }
    if (t.timeoutSeconds > 0) curl_easy_setopt(h, CURLOPT_TIMEOUT, static_cast<long>(t.timeoutSeconds));
    if (t.connectTimeoutSeconds > 0)
        curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT, static_cast<long>(t.connectTimeoutSeconds));
    if (t.lowSpeedLimit > 0 && t.lowSpeedSeconds > 0) {
        curl_easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, static_cast<long>(t.lowSpeedLimit));
        curl_easy_setopt(h, CURLOPT_LOW_SPEED_TIME, static_cast<long>(t.lowSpeedSeconds));
    }
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &Easy::Write);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, e.get());
    curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, &Easy::Header);
    curl_easy_setopt(h, CURLOPT_HEADERDATA, e.get());
    if (!t.FindRequestHeader("User-Agent")) curl_easy_setopt(h, CURLOPT_USERAGENT, kUserAgent);

    for (auto& [name, value] : t.requestHeaders) {
        // "Name:" would tell libcurl to drop the header; "Name;" sends it empty.
        std::string line = value.empty() ? name + ";" : name + ": " + value;
        e->headers = curl_slist_append(e->headers, line.c_str());
    }
    if (t.isPost()) {
        if (!t.FindRequestHeader("Content-Type"))
            e->headers = curl_slist_append(e->headers, "Content-Type: application/octet-stream");
        // No "Expect: 100-continue" round trip before the body.
        if (!t.FindRequestHeader("Expect")) e->headers = curl_slist_append(e->headers, "Expect:");
        curl_easy_setopt(h, CURLOPT_POST, 1L);
        curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(t.uploadData.size()));
        curl_easy_setopt(h, CURLOPT_POSTFIELDS,
                         t.uploadData.empty() ? "" : reinterpret_cast<const char*>(t.uploadData.data()));
    } else {
        curl_easy_setopt(h, CURLOPT_HTTPGET, 1L);
    }
    if (e->headers) curl_easy_setopt(h, CURLOPT_HTTPHEADER, e->headers);

    detail::WebTransfer* key = transfer.get();
    if (m_inPerform) {
        m_active.emplace(key, std::move(e));
        m_pendingAdds.push_back(key);
        return;
    }
    if (curl_multi_add_handle(Multi(m_multi), h) != CURLM_OK) {
        transfer->FinishWithoutAnswer("cannot start the libcurl transfer");
        return;
    }
    m_active.emplace(key, std::move(e));
    // Put the request on the wire now rather than at the next frame's poll.
    Perform();
}

void CurlTransport::Abort(detail::WebTransfer& transfer) {
    auto it = m_active.find(&transfer);
    if (it == m_active.end()) return;
    auto e = std::move(it->second);
    m_active.erase(it);
    if (m_inPerform) {
        // libcurl is inside a callback: the handle goes once it has returned.
        m_released.push_back(std::move(e));
        return;
    }
    curl_multi_remove_handle(Multi(m_multi), e->handle);
}

void CurlTransport::Perform() {
    int running = 0;
    m_inPerform = true;
    curl_multi_perform(Multi(m_multi), &running);
    m_inPerform = false;
    auto adds = std::move(m_pendingAdds);
    m_pendingAdds.clear();
    for (detail::WebTransfer* key : adds) {
        auto it = m_active.find(key);
        if (it == m_active.end()) continue; // aborted before it was added
        if (curl_multi_add_handle(Multi(m_multi), it->second->handle) != CURLM_OK) {
            auto transfer = it->second->transfer;
            m_active.erase(it);
            transfer->FinishWithoutAnswer("cannot start the libcurl transfer");
        }
    }
    for (auto& e : m_released) curl_multi_remove_handle(Multi(m_multi), e->handle); // never added: a harmless no-op
    m_released.clear();
}

void CurlTransport::Poll() {
    if (m_active.empty()) return;
    Perform();
    int left = 0;
    while (CURLMsg* msg = curl_multi_info_read(Multi(m_multi), &left)) {
        if (msg->msg != CURLMSG_DONE) continue;
        CURL* h = msg->easy_handle;
        const CURLcode code = msg->data.result;
        Easy* raw = nullptr;
        curl_easy_getinfo(h, CURLINFO_PRIVATE, reinterpret_cast<char**>(&raw));
        auto it = raw ? m_active.find(raw->transfer.get()) : m_active.end();
        if (it == m_active.end()) continue;
        std::unique_ptr<Easy> e = std::move(it->second);
        m_active.erase(it);
        long status = 0;
        curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
        std::string why = e->errorBuffer[0] ? std::string(e->errorBuffer) : std::string(curl_easy_strerror(code));
        curl_multi_remove_handle(Multi(m_multi), h);
        std::shared_ptr<detail::WebTransfer> t = std::move(e->transfer);
        const bool refused = e->handlerRefused;
        e.reset(); // the native handle goes now; the connection stays in the pool

        switch (code) {
        case CURLE_OK:
            t->FinishWithAnswer(status);
            break;
        case CURLE_WRITE_ERROR:
            if (refused) t->FinishDataError(status, std::string());
            else t->FinishWithoutAnswer(why);
            break;
        case CURLE_BAD_CONTENT_ENCODING:
            t->FinishDataError(status, why);
            break;
        case CURLE_TOO_MANY_REDIRECTS:
            t->Finish(WebRequestResult::ProtocolError, status, "Redirect limit exceeded");
            break;
        default:
            t->FinishWithoutAnswer(why);
            break;
        }
    }
}

} // namespace engine
