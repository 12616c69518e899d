#include "engine/net/CurlTransport.h"

#include "engine/core/FileWorkers.h"
#include "engine/core/MainThreadQueue.h"
#include "engine/net/TlsTrust.h"
#include "engine/net/detail/ResponseHeaderLines.h"
#include "engine/net/detail/WebTransfer.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

namespace engine {

namespace {

constexpr const char* kUserAgent = "VelaPlayer/1.0";
// 65536 bytes, typed long because curl_easy_setopt is variadic and reads this option as a long.
constexpr long kReceiveBufferSize = 64 * 1024;

using Transfer = std::shared_ptr<detail::WebTransfer>;
using NetSide = detail::WebTransfer::NetSide;

// The last reference to a transfer goes on the main thread: its download
// handler and chunk hook may hold main-thread objects.
void ReleaseOnMainThread(Transfer transfer) {
    if (transfer) MainThreadQueue::Post([t = std::move(transfer)] {});
}

} // namespace

struct CurlTransport::Easy {
    CURL* handle = nullptr;
    curl_slist* headers = nullptr;
    Transfer transfer;
    char errorBuffer[CURL_ERROR_SIZE] = {};
    bool handlerRefused = false;

    // The handle goes first because it still refers to the header list. It must already be out of
    // the multi handle by now.
    ~Easy() {
        if (handle) curl_easy_cleanup(handle);
        if (headers) curl_slist_free_all(headers);
    }

    // Both callbacks run on the network thread, under the transfer's lock, and
    // stop the transfer once the main thread has taken it back.
    static size_t Write(char* data, size_t size, size_t count, void* user) {
        auto* e = static_cast<Easy*>(user);
        const size_t n = size * count;
        const size_t refuse = n == 0 ? 1 : 0; // any count but n makes libcurl stop with a write error
        std::lock_guard lock(e->transfer->mutex);
        if (e->transfer->netSide != NetSide::Running) return refuse;
        if (!e->transfer->Deliver(reinterpret_cast<const uint8_t*>(data), n)) {
            e->handlerRefused = true;
            return refuse;
        }
        return n;
    }

    static size_t Header(char* data, size_t size, size_t count, void* user) {
        auto* e = static_cast<Easy*>(user);
        const size_t n = size * count;
        std::lock_guard lock(e->transfer->mutex);
        if (e->transfer->netSide != NetSide::Running) return n == 0 ? 1 : 0;
        const std::string_view line(data, n);
        if (line.rfind("HTTP/", 0) == 0) {
            const std::string status(line);
            auto space = status.find(' ');
            e->transfer->answerStatus = space == std::string::npos ? 0 : std::atoll(status.c_str() + space + 1);
        }
        detail::AddResponseHeaderLine(e->transfer->responseHeaders, line);
        return n;
    }

    // Sets the handle up for the transfer; false when libcurl has no handle to give.
    bool Prepare() {
        handle = curl_easy_init();
        if (!handle) return false;
        auto* e = this;
        CURL* h = e->handle;
        const detail::WebTransfer& t = *transfer;
        curl_easy_setopt(h, CURLOPT_URL, t.url.c_str());
        curl_easy_setopt(h, CURLOPT_PRIVATE, e);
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
        curl_easy_setopt(h, CURLOPT_WRITEDATA, e);
        curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, &Easy::Header);
        curl_easy_setopt(h, CURLOPT_HEADERDATA, e);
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
        return true;
    }
};

// What the main thread hands to the network thread.
struct CurlTransport::Inbox {
    CURLM* multi = nullptr;
    std::mutex mutex;
    std::vector<Transfer> starts;
    // Aborted transfers, known by address: the network thread still holds
    // them, so no new transfer can have the address until it has let go, and
    // a batch is taken aborts first.
    std::vector<detail::WebTransfer*> aborts;
    bool stop = false;
    // The transport's set of running transfers, for the completions to take
    // theirs out (only ever touched on the main thread).
    std::shared_ptr<Running> running;
};

CurlTransport::CurlTransport() : m_inbox(std::make_shared<Inbox>()), m_running(std::make_shared<Running>()) {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    m_inbox->multi = curl_multi_init();
    m_inbox->running = m_running;
    StartThread();
}

void CurlTransport::StartThread() {
    {
        std::lock_guard lock(m_inbox->mutex);
        m_inbox->stop = false;
    }
    m_thread = Thread("vela-net", [inbox = m_inbox] { Run(*inbox); });
}

CurlTransport::~CurlTransport() {
    StopThread();
    curl_multi_cleanup(m_inbox->multi);
}

bool CurlTransport::StopThread() {
    if (!m_thread.joinable()) return false;
    {
        std::lock_guard lock(m_inbox->mutex);
        m_inbox->stop = true;
    }
    curl_multi_wakeup(m_inbox->multi);
    m_thread.Join();
    return true;
}

void CurlTransport::Start(const Transfer& transfer) {
    VELA_ASSERT_MAIN_THREAD("CurlTransport::Start");
    if (!m_thread.joinable()) StartThread(); // stopped by a shutdown
    m_running->insert(transfer.get());
    bool wake = false;
    {
        std::lock_guard lock(m_inbox->mutex);
        // A non-empty inbox has a wake-up on its way already (the network
        // thread takes the whole inbox after it), so a frame that starts ten
        // transfers wakes the thread about once.
        wake = m_inbox->starts.empty() && m_inbox->aborts.empty();
        m_inbox->starts.push_back(transfer);
    }
    if (wake) curl_multi_wakeup(m_inbox->multi);
}

void CurlTransport::Abort(detail::WebTransfer& t) {
    VELA_ASSERT_MAIN_THREAD("CurlTransport::Abort");
    if (m_running->erase(&t) == 0) return;
    std::unique_lock lock(t.mutex);
    switch (t.netSide) {
    case NetSide::Running: {
        t.netSide = NetSide::Abandoned; // the request finishes it as aborted
        lock.unlock();
        bool wake = false;
        {
            std::lock_guard inboxLock(m_inbox->mutex);
            wake = m_inbox->starts.empty() && m_inbox->aborts.empty();
            m_inbox->aborts.push_back(&t);
        }
        if (wake) curl_multi_wakeup(m_inbox->multi);
        return;
    }
    case NetSide::Ended:
        // It ended but its end has not run yet: it runs here, and the end stands.
        t.outcome = t.Conclude(t.ending.result, t.ending.code, std::move(t.ending.error));
        t.netSide = NetSide::Concluded;
        [[fallthrough]];
    case NetSide::Concluded: {
        detail::WebTransfer::Outcome outcome = std::move(t.outcome);
        lock.unlock();
        t.Publish(std::move(outcome));
        return;
    }
    case NetSide::Abandoned:
        return;
    }
}

detail::WebTransfer::Outcome CurlTransport::EndingOf(const Easy& e, int code, long status) {
    const std::string why = e.errorBuffer[0] ? std::string(e.errorBuffer)
                                             : std::string(curl_easy_strerror(static_cast<CURLcode>(code)));
    switch (code) {
    case CURLE_OK:
        return detail::WebTransfer::WithAnswer(status);
    case CURLE_WRITE_ERROR:
        if (e.handlerRefused) return {WebRequestResult::DataProcessingError, status, {}};
        return detail::WebTransfer::WithoutAnswer(why);
    case CURLE_BAD_CONTENT_ENCODING:
        return {WebRequestResult::DataProcessingError, status, why};
    case CURLE_TOO_MANY_REDIRECTS:
        return {WebRequestResult::ProtocolError, status, "Redirect limit exceeded"};
    default:
        return detail::WebTransfer::WithoutAnswer(why);
    }
}

void CurlTransport::Conclude(Transfer t, detail::WebTransfer::Outcome ending, const std::shared_ptr<Running>& running) {
    bool abandoned = false;
    {
        std::lock_guard lock(t->mutex);
        abandoned = t->netSide == NetSide::Abandoned;
        if (!abandoned) {
            t->ending = std::move(ending);
            t->netSide = NetSide::Ended;
        }
    }
    if (abandoned) { // let go only once its lock is released: the main thread may free it at once
        ReleaseOnMainThread(std::move(t));
        return;
    }
    // The handler's end (closing, flushing, renaming its file) runs on a file
    // worker, then the outcome goes to the main thread.
    FileWorkers::Run(
        [t] {
            std::lock_guard lock(t->mutex);
            if (t->netSide == NetSide::Ended) {
                t->outcome = t->Conclude(t->ending.result, t->ending.code, std::move(t->ending.error));
                t->netSide = NetSide::Concluded;
            }
            return true;
        },
        [t, running](bool) {
            if (running->erase(t.get()) == 0) return; // aborted meanwhile: the request is done already
            detail::WebTransfer::Outcome outcome;
            {
                std::lock_guard lock(t->mutex);
                outcome = std::move(t->outcome);
            }
            t->Publish(std::move(outcome));
        });
}

void CurlTransport::Run(Inbox& inbox) {
    CURLM* multi = inbox.multi;
    std::unordered_map<detail::WebTransfer*, std::unique_ptr<Easy>> active;
    for (;;) {
        std::vector<Transfer> starts;
        std::vector<detail::WebTransfer*> aborts;
        bool stop = false;
        {
            std::lock_guard lock(inbox.mutex);
            starts.swap(inbox.starts);
            aborts.swap(inbox.aborts);
            stop = inbox.stop;
        }
        for (detail::WebTransfer* key : aborts) {
            auto it = active.find(key);
            if (it == active.end()) continue; // ended already, or never started
            curl_multi_remove_handle(multi, it->second->handle);
            ReleaseOnMainThread(std::move(it->second->transfer));
            active.erase(it);
        }
        if (stop) {
            for (Transfer& t : starts) ReleaseOnMainThread(std::move(t));
            break;
        }
        for (Transfer& t : starts) {
            bool abandoned = false;
            {
                std::lock_guard lock(t->mutex);
                abandoned = t->netSide != NetSide::Running;
            }
            if (abandoned) { // let go only once its lock is released: the main thread may free it at once
                ReleaseOnMainThread(std::move(t));
                continue;
            }
            auto e = std::make_unique<Easy>();
            e->transfer = t;
            if (!e->Prepare() || curl_multi_add_handle(multi, e->handle) != CURLM_OK) {
                e->transfer.reset();
                Conclude(std::move(t), detail::WebTransfer::WithoutAnswer("cannot start the libcurl transfer"),
                         inbox.running);
                continue;
            }
            active.emplace(t.get(), std::move(e));
        }
        int stillRunning = 0;
        curl_multi_perform(multi, &stillRunning);
        int left = 0;
        while (CURLMsg* msg = curl_multi_info_read(multi, &left)) {
            if (msg->msg != CURLMSG_DONE) continue;
            CURL* h = msg->easy_handle;
            const CURLcode code = msg->data.result;
            Easy* raw = nullptr;
            curl_easy_getinfo(h, CURLINFO_PRIVATE, reinterpret_cast<char**>(&raw));
            auto it = raw ? active.find(raw->transfer.get()) : active.end();
            if (it == active.end()) continue;
            std::unique_ptr<Easy> e = std::move(it->second);
            active.erase(it);
            long status = 0;
            curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
            curl_multi_remove_handle(multi, h);
            detail::WebTransfer::Outcome ending = EndingOf(*e, code, status);
            Transfer t = std::move(e->transfer);
            e.reset(); // the native handle goes now; the connection stays in the pool
            Conclude(std::move(t), std::move(ending), inbox.running);
        }
        curl_multi_poll(multi, nullptr, 0, 1000, nullptr);
    }
    for (auto& [key, e] : active) {
        curl_multi_remove_handle(multi, e->handle);
        ReleaseOnMainThread(std::move(e->transfer));
    }
}

} // namespace engine
