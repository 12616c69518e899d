#pragma once
// The state that a WebRequest shares with the transport carrying it. The
// transport keeps it alive while the transfer runs; all of it is touched on
// the main thread only.
#include "engine/net/WebRequest.h"

#include <chrono>
#include <memory>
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

    // The transport that carries it while it runs.
    WebTransport* transport = nullptr;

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
    // Ends with any result (the helpers above cover the usual cases). The
    // download handler completes first; when it cannot keep the body of a
    // success or protocol error, the result becomes a data-processing error.
    void Finish(WebRequestResult result, int64_t code, std::string why);
};

// Adds to Network::stats() the main-thread time of starting a transfer.
void AddStartTime(std::chrono::steady_clock::duration d);

// True when two header names are the same (HTTP names ignore case).
bool SameHeaderName(const std::string& a, const std::string& b);

} // namespace detail
} // namespace engine
