#pragma once
// FileFetcher gets one file from the resource server with an HTTP GET, checks
// its CRC-32 and retries a bounded number of times after connection failures,
// time-out answers (408, 504) and CRC mismatches. The outcome arrives through
// exactly one callback, on the main thread, from the fetch's frame task on the
// FileMover host; never from within Fetch itself. Only Cancel calls back at
// once.
//
//   auto fetcher = std::make_shared<vela::FileFetcher>(url, crc32, 0);
//   fetcher->Fetch([](const engine::Bytes& body) { ... },
//                  [](vela::FetchFileErrorType type, int64_t code) { ... });
//
// Retry rule: a bound of N allows N + 1 retries (N + 2 attempts). Connection
// failures (no network, no answer) wait at least kRetryCD seconds between two
// retries. A fetcher held by a std::shared_ptr stays alive while its fetch
// runs; one destroyed earlier ends its fetch silently.
//
// An attempt has no limit on its whole time, so a large file on a slow link
// arrives however long it takes: it ends without an answer when the server
// cannot be reached within the connect time-out, or when no byte has come for
// the low-speed time. Each failed attempt is logged with its address, HTTP
// status and the transport's reason.
#include "engine/core/Delegate.h"
#include "engine/core/File.h"
#include "engine/core/FrameTask.h"
#include "engine/net/DownloadHandler.h"
#include "engine/net/WebRequest.h"
#include "framework/verupdate/FetchFileErrorType.h"
#include "framework/verupdate/FileMover.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace vela {

class FileFetcher : public FileMover, public std::enable_shared_from_this<FileFetcher> {
public:
    using OnBytes = engine::Action<const engine::Bytes&>;
    using OnText = engine::Action<const std::string&>;
    using OnFetchFailure = engine::Action<FetchFileErrorType, int64_t>;

    static constexpr int64_t kHttpSendTimeout = 408;
    static constexpr int64_t kHttpReceiveTimeout = 504;
    static constexpr float kRetryCD = 2.0f;

    // How long one attempt may take to reach the server, and how slow it may
    // get before it counts as no answer.
    struct AttemptLimits {
        int connectTimeoutSeconds = 10;
        int64_t lowSpeedBytesPerSecond = 1;
        int lowSpeedSeconds = 10;
    };

    // crc32 0 or less: the body is not checked.
    FileFetcher(std::string url, int64_t crc32, int32_t maxRetryTimes);
    ~FileFetcher() override;

    void Fetch(OnBytes onSuccess, OnFetchFailure onFailure);
    // The body is passed as UTF-8 text.
    void Fetch(OnText onSuccess, OnFetchFailure onFailure);

    // With a window (seconds, more than 0), connection failures and time-out
    // answers are retried beyond the retry bound for as long as less than
    // the window has passed since an attempt last received a byte (or since
    // the fetch began), after a pause that starts at kFirstRetryBackoff and
    // doubles up to kRetryCD: a server that goes away for a moment is waited
    // for. Without one (the default) the retry bound alone decides.
    void SetRetryWindow(float seconds) { m_RetryWindow = seconds; }
    static constexpr float kFirstRetryBackoff = 0.25f;

    // A body that passes `maxBytes` is refused as soon as it does, like one
    // that fails its CRC-32 check; no bound by default (negative).
    void SetMaxBodyBytes(int64_t maxBytes) { m_MaxBodyBytes = maxBytes; }

    // Starts a new attempt as a frame task on the host.
    void StartFetch();
    // Counts a retry and starts a new attempt at once.
    void Retry();
    // Drops the request, stops the frame task and reports Cancel at once.
    void Cancel();

    const std::string& url() const { return m_Url; }
    // The CRC-32 the body must have; 0 or less: none.
    int64_t expectedCrc32() const { return m_Crc32; }
    int32_t retryTimes() const { return m_RetryTimes; }
    void SetAttemptLimits(const AttemptLimits& limits) { m_AttemptLimits = limits; }
    const AttemptLimits& attemptLimits() const { return m_AttemptLimits; }
    // Body bytes received so far over all attempts; grows while data flows,
    // so a caller can tell a slow transfer from a stalled one.
    uint64_t progressBytes() const;
    // Why the reported failure happened, in words for a log line and the
    // player ("the connection was closed after 8000 of 20000 bytes", "the
    // body's CRC-32 is ..."); empty when there is nothing to add to its type.
    const std::string& failureDetail() const { return m_FailureDetail; }

protected:
    // The handler that takes the body of one attempt: memory by default.
    virtual std::unique_ptr<engine::DownloadHandler> CreateDownloadHandler();
    // Last touches to an attempt's request before it is sent (headers). The
    // CRC-32 of the attempt's body so far is in *bodyCrc32: the chunk hook
    // keeps it where the handler runs, and it is whole once the handler
    // completes.
    virtual void PrepareAttempt(engine::WebRequest&, const std::shared_ptr<const unsigned long>& /*bodyCrc32*/) {}
    // The CRC-32 of the whole file that the attempt's body completes; by
    // default the body is the whole file.
    virtual int64_t WholeFileCrc32(engine::WebRequest& request, uint32_t bodyCrc32);
    // True when the attempt's answer cannot be used because of what the attempt
    // continued from, which is now dropped: a fresh attempt starts at once,
    // not counted as a retry.
    virtual bool DropResumeAndRestart(engine::WebRequest&) { return false; }
    // Why the attempt's body, which came whole, is not the file asked for
    // (found where the request's handler completed); none when it is. Such a
    // body is refused like one that fails its CRC-32 check.
    virtual std::optional<std::string> BodyProblem(engine::WebRequest&) { return std::nullopt; }
    // The attempt's body passed its check. The default hands the bytes to the
    // success callback.
    virtual void OnFetchSucceeded(engine::WebRequest& request);
    // The attempt's body could not be stored (a failed write, with the OS code).
    // The default reports it as an HTTP error with the status.
    virtual void OnStoreFailed(engine::WebRequest& request, int ioErrorCode);
    // The attempt's body is not used (a CRC mismatch).
    virtual void OnBodyRejected(engine::DownloadHandler& handler);
    // The size of the whole file, when known (-1: not), and where in it the
    // current attempt's body starts: for saying how much of it came.
    virtual int64_t ExpectedFileBytes() const { return -1; }
    virtual uint64_t AttemptStartByte(engine::WebRequest&) const { return 0; }
    // The failure callback; a downloader passes the same type and code on.
    virtual void ReportFailure(FetchFileErrorType type, int64_t code);
    void ReportSuccess(const engine::Bytes& body);

private:
    engine::FrameTask FetchAttempt();
    // One warning line for an attempt that did not deliver the file.
    void LogFailedAttempt(const engine::WebRequest& request, const std::string& reason) const;
    // The retry rule for time-outs and CRC mismatches.
    void RetryOrFail(FetchFileErrorType type, int64_t code);
    // The connection-failure rule: fail, or wait for the cool-down and retry.
    engine::FrameTask RetryAfterConnectionFailure();
    // Whether the retry window is set and has not passed since the last byte.
    bool WithinRetryWindow() const;
    // Waits the next pause of the backoff, then retries.
    engine::FrameTask RetryAfterBackoff();

    std::string m_Url;
    int64_t m_Crc32;
    int32_t m_MaxRetryTimes;
    int64_t m_MaxBodyBytes = -1;
    OnBytes m_OnSuccess;
    OnFetchFailure m_OnFailure;
    std::shared_ptr<engine::WebRequest> m_Request;
    engine::FrameTaskHandle m_FrameTask;
    int32_t m_RetryTimes = 0;
    float m_LastRetryTime = -1;
    AttemptLimits m_AttemptLimits;
    uint64_t m_EndedAttemptsBytes = 0;
    std::string m_FailureDetail;
    std::string m_ClosedDetail; // how far the last attempt that was cut off got
    float m_RetryWindow = 0;
    bool m_Started = false;
    double m_LastByteTime = 0;  // when the first attempt started or an attempt last reached further into the file
    uint64_t m_FurthestByte = 0; // the furthest byte of the file that an attempt reached
    float m_NextBackoff = kFirstRetryBackoff;
};

} // namespace vela
