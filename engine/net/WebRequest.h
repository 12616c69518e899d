#pragma once
// One HTTP request (GET or POST) sent through the engine's web transport and
// driven by the frame loop: the main thread never waits for the network.
// Redirects are followed. A request that got no HTTP answer (no server, a
// name that does not resolve, a time-out, a connection that broke) ends as a
// connection error with responseCode 0 and no body.
//
//   engine::FrameTask CheckVersion() {
//       auto request = engine::WebRequest::Post(url, body);
//       request.SetRequestHeader("Content-Type", "application/json");
//       request.SetTimeout(5);
//       co_await request.Send();
//       if (request.result() == engine::WebRequestResult::Success) Use(request.text());
//   }
//
// Dropping a request that is still running aborts it and releases its native
// handle. Main thread only.
#include "engine/core/FrameTask.h"
#include "engine/net/DownloadHandler.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace engine {

enum class WebRequestResult { InProgress, Success, ConnectionError, ProtocolError, DataProcessingError };

const char* WebRequestResultName(WebRequestResult result);

namespace detail { struct WebTransfer; }

class WebRequest {
public:
    using Header = std::pair<std::string, std::string>;
    static constexpr int kDefaultRedirectLimit = 32;

    // method is "GET" or "POST"; anything else throws ArgumentException.
    WebRequest(std::string url, std::string method);
    static WebRequest Get(std::string url);
    static WebRequest Post(std::string url, std::vector<uint8_t> body);
    static WebRequest Post(std::string url, std::string_view body);

    WebRequest(WebRequest&&) noexcept;
    WebRequest& operator=(WebRequest&&) noexcept;
    WebRequest(const WebRequest&) = delete;
    WebRequest& operator=(const WebRequest&) = delete;
    ~WebRequest();

    const std::string& url() const;
    const std::string& method() const;

    // The setters throw InvalidOperationException once the request is sent.
    // A header set twice keeps the last value; names and values with line
    // breaks or NUL (which would forge headers) throw ArgumentException.
    void SetRequestHeader(const std::string& name, const std::string& value);
    std::optional<std::string> GetRequestHeader(const std::string& name) const;
    const std::vector<Header>& requestHeaders() const;
    // The exact bytes of a POST body ("application/octet-stream" unless a
    // Content-Type header says otherwise).
    void SetUploadData(std::vector<uint8_t> body);
    const std::vector<uint8_t>& uploadData() const;
    // Whole seconds for the whole exchange; 0 or less means none.
    void SetTimeout(int seconds);
    int timeout() const;
    // Whole seconds to reach the server (connect and TLS); 0 or less means the
    // transport's default.
    void SetConnectTimeout(int seconds);
    int connectTimeout() const;
    // Ends the request as a connection error when fewer than bytesPerSecond
    // arrive on average over `seconds` (counted from the connection on, so a
    // server that accepts and never answers is caught too). A slow transfer
    // that keeps coming is never cut, however long it takes. 0 switches it off.
    void SetLowSpeedLimit(int64_t bytesPerSecond, int seconds);
    int64_t lowSpeedLimit() const;
    int lowSpeedTime() const;
    void SetRedirectLimit(int limit);
    int redirectLimit() const;
    // A request starts with a DownloadHandlerBuffer.
    void SetDownloadHandler(std::unique_ptr<DownloadHandler> handler);
    DownloadHandler* downloadHandler() const;

    // Starts the transfer and returns an awaitable that resumes the frame
    // task in the first frame after the request is done. Sending twice throws
    // InvalidOperationException. With the internet not reachable
    // (Application::internetReachability) the request ends at once as a
    // connection error without touching the network.
    WaitUntil Send();
    // Ends a running request now as a connection error ("Request aborted");
    // nothing happens for a request that is not sent or already done.
    void Abort();

    bool isSent() const;
    bool isDone() const;
    WebRequestResult result() const;
    // The final HTTP status, 0 when no HTTP answer came.
    int64_t responseCode() const;
    // Empty on success; otherwise what went wrong.
    const std::string& error() const;
    // Headers of the final answer (names as sent); lookup ignores case.
    std::optional<std::string> GetResponseHeader(const std::string& name) const;
    const std::vector<Header>& responseHeaders() const;
    uint64_t downloadedBytes() const;
    // The body kept by a DownloadHandlerBuffer (empty for other handlers).
    const std::vector<uint8_t>& data() const;
    std::string text() const;

private:
    detail::WebTransfer& T() const;
    detail::WebTransfer& Unsent(const char* what);

    std::shared_ptr<detail::WebTransfer> m_transfer;
};

} // namespace engine
