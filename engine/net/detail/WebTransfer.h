#pragma once
// The state that a WebRequest shares with the transport carrying it. The
// transport keeps it alive while the transfer runs. What a request reads
// (done, result, responseCode, error) is touched on the main thread only; a
// transport that moves the body on another thread touches the answer's head
// and the download handler there, under `mutex`, until the transfer has ended
// (see NetSide), and the main thread reads them only once it is done.
#include "engine/net/WebRequest.h"

#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace engine {

class WebTransport;

namespace detail {

struct WebTransfer {
    // What to send.
    std::string url;
    std::string method;
    std::vector<WebRequest::Header> requestHeaders;
    std::vector<uint8_t> uploadData;
    int timeoutSeconds = 0;
    int connectTimeoutSeconds = 0;
    int64_t lowSpeedLimit = 0; // bytes per second
    int lowSpeedSeconds = 0;
    int redirectLimit = WebRequest::kDefaultRedirectLimit;
    std::unique_ptr<DownloadHandler> downloadHandler;

    // What came back.
    bool sent = false;
    bool done = false;
    WebRequestResult result = WebRequestResult::InProgress;
    int64_t responseCode = 0;
    std::string error;
    std::vector<WebRequest::Header> responseHeaders;
    // The status line of the answer being received (the final one once its body flows).
    int64_t answerStatus = 0;
    bool answerHeadGiven = false;

    // The transport that carries it while it runs (main thread).
    WebTransport* transport = nullptr;

    // How the result of a finished transfer reaches the request.
    struct Outcome {
        WebRequestResult result = WebRequestResult::InProgress;
        int64_t code = 0;
        std::string error;
    };

    // Where a transfer run on another thread stands; guarded by `mutex`.
    enum class NetSide {
        Running,   // the other thread may be inside the handler
        Ended,     // the transfer ended there; `ending` waits to be concluded
        Concluded, // the handler has completed; `outcome` waits for the main thread
        Abandoned, // the main thread took it back (an abort): the other thread lets go
    };
    std::mutex mutex;
    NetSide netSide = NetSide::Running;
    Outcome ending;  // NetSide::Ended: the transport's view of how it ended
    Outcome outcome; // NetSide::Concluded

    bool isPost() const { return method == "POST"; }
    const std::string* FindRequestHeader(const std::string& name) const;

    // Hands the answer's status and headers to the download handler once.
    void GiveAnswerHead();
    // Transport side: a chunk of the final answer's body. False when the
    // download handler refused it (finish with FinishDataError).
    bool Deliver(const uint8_t* data, size_t size);
    // The answer came in full: Success below 400, ProtocolError from 400 on.
    void FinishWithAnswer(int64_t status);
    // No (complete) HTTP answer: ConnectionError, code 0, no body.
    void FinishWithoutAnswer(std::string why);
    // The body could not be taken (a handler failure or a bad encoding).
    void FinishDataError(int64_t status, std::string why);
    // Ends with any result (the helpers above cover the usual cases): Conclude
    // then Publish. Main thread.
    void Finish(WebRequestResult result, int64_t code, std::string why);

    // The two halves of Finish, for a transport that ends transfers on another
    // thread. Conclude completes the download handler (on any thread; it may
    // close, flush and rename files) and returns the request's outcome: when the
    // handler cannot keep the body of a success or protocol error, the result
    // becomes a data-processing error. Publish hands the outcome to the request
    // (main thread).
    Outcome Conclude(WebRequestResult result, int64_t code, std::string why);
    void Publish(Outcome outcome);
    // The outcome of an answer that came in full / of no answer, for Conclude.
    static Outcome WithAnswer(int64_t status);
    static Outcome WithoutAnswer(std::string why);
};

// Adds to Network::stats() the main-thread time of starting a transfer.
void AddStartTime(std::chrono::steady_clock::duration d);

// True when two header names are the same (HTTP names ignore case).
bool SameHeaderName(const std::string& a, const std::string& b);

} // namespace detail
} // namespace engine
