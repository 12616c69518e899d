/*
 * Fetches one URL over HTTP as a chain of coroutine attempts, turning the outcome of each into a
 * callback, a retry or a fresh start. StartFetch launches FetchAttempt on the shared host; it
 * builds a request, suspends until that ends and judges the result, and a retry is a new frame
 * task started from the tail of the old one. Retry count, last-byte time, next pause and failure
 * text live in the object because a coroutine's locals end with its attempt. Subclasses steer an
 * attempt through virtual hooks, from creating the handler to judging the finished body.
 */
#include "framework/verupdate/FileFetcher.h"

#include "engine/core/Application.h"
#include "engine/core/Crc32.h"
#include "engine/core/Debug.h"
#include "engine/core/LogText.h"
#include "engine/core/Time.h"
#include "framework/core/Utf8.h"

#include <zlib.h>

#include <algorithm>

namespace vela {


FileFetcher::FileFetcher(std::string url, int64_t crc32, int32_t maxRetryTimes)
    : m_Url(std::move(url)), m_Crc32(crc32), m_MaxRetryTimes(maxRetryTimes) {}

FileFetcher::~FileFetcher() {
    // A fetch still running when its owner lets go ends without a callback.
    m_Request.reset();
    StopFrameTask(m_FrameTask);
}

void FileFetcher::Fetch(OnBytes onSuccess, OnFetchFailure onFailure) {
    m_OnSuccess = std::move(onSuccess);
    m_OnFailure = std::move(onFailure);
    StartFetch();
}

void FileFetcher::Fetch(OnText onSuccess, OnFetchFailure onFailure) {
    // Stays empty when no success callback was given, so ReportSuccess skips the call and the body
    // is not decoded for nothing.
    OnBytes asText;
    if (onSuccess) {
        asText = OnBytes([onSuccess](const engine::Bytes& body) { onSuccess(DecodeUtf8(body.data(), body.size())); });
    }
    Fetch(std::move(asText), std::move(onFailure));
}

uint64_t FileFetcher::progressBytes() const {
    // FetchAttempt adds a finished request's bytes to the total and then releases m_Request
    // without suspending in between, so a caller on the main thread does not see them counted
    // twice.
    return m_EndedAttemptsBytes + (m_Request ? m_Request->downloadedBytes() : 0);
}

void FileFetcher::LogFailedAttempt(const engine::WebRequest& request, const std::string& reason) const {
    engine::Debug::LogWarning("A download attempt failed: " + engine::QuoteForLog(m_Url) + " (HTTP status " +
                              std::to_string(request.responseCode()) + ", " + engine::QuoteForLog(reason) + ")");
}

void FileFetcher::StartFetch() {
    // Retries and restarts pass through here too; without the flag each of them would set the
    // last-byte time anew and the retry window would never run out.
    if (!m_Started) {
        // The retry window counts from the first attempt (Fetch, or a downloader's Download).
        m_Started = true;
        m_LastByteTime = engine::Time::time();
    }
    m_FrameTask = behaviour().StartFrameTask(FetchAttempt());
}

void FileFetcher::Retry() {
    ++m_RetryTimes;
    // The cool-down in RetryAfterConnectionFailure is measured from this moment, the start of the
    // retry, not from the failure that follows it.
    m_LastRetryTime = static_cast<float>(engine::Time::time());
    StartFetch();
}

void FileFetcher::Cancel() {
    auto keepAlive = weak_from_this().lock(); // the stopped task may hold the last reference
    m_Request.reset();
    StopFrameTask(m_FrameTask);
    m_FrameTask = {};
    ReportFailure(FetchFileErrorType::Cancel, 0);
}

std::unique_ptr<engine::DownloadHandler> FileFetcher::CreateDownloadHandler() {
    return std::make_unique<engine::DownloadHandlerBuffer>();
}

void FileFetcher::OnFetchSucceeded(engine::WebRequest& request) { ReportSuccess(request.data()); }

int64_t FileFetcher::WholeFileCrc32(engine::WebRequest&, uint32_t bodyCrc32) { return bodyCrc32; }

void FileFetcher::OnStoreFailed(engine::WebRequest& request, int) {
    ReportFailure(FetchFileErrorType::HttpError, request.responseCode());
}

void FileFetcher::OnBodyRejected(engine::DownloadHandler&) {}

void FileFetcher::ReportFailure(FetchFileErrorType type, int64_t code) {
    OnFetchFailure callback = m_OnFailure; // a copy: the callback may drop this fetcher
    if (callback) callback(type, code);
}

void FileFetcher::ReportSuccess(const engine::Bytes& body) {
    OnBytes callback = m_OnSuccess;
    if (callback) callback(body);
}

void FileFetcher::RetryOrFail(FetchFileErrorType type, int64_t code) {
    // The count is compared before Retry raises it: with a bound of 0 the first failure finds 0 >
    // 0 false and retries, the second finds 1 > 0 and reports. Retries made inside the retry
    // window raise the same count, so once the window closes the bound may already be used up.
    if (m_RetryTimes > m_MaxRetryTimes) {
        ReportFailure(type, code);
    } else {
        Retry();
    }
}

bool FileFetcher::WithinRetryWindow() const {
    return m_RetryWindow > 0 && engine::Time::time() - m_LastByteTime < m_RetryWindow;
}

engine::FrameTask FileFetcher::RetryAfterBackoff() {
    // The deadline is taken before the pause doubles, giving waits of 0.25, 0.5, 1, 2 and then 2
    // seconds for as long as no attempt gets further into the file.
    const double until = engine::Time::time() + m_NextBackoff;
    m_NextBackoff = std::min(m_NextBackoff * 2, kRetryCD);
    engine::WaitUntil pauseOver{[until] { return engine::Time::time() >= until; }};
    co_await pauseOver;
    Retry();
}

engine::FrameTask FileFetcher::RetryAfterConnectionFailure() {
    if (WithinRetryWindow()) {
        co_await RetryAfterBackoff();
        co_return;
    }
    if (m_RetryTimes > m_MaxRetryTimes) {
        ReportFailure(FetchFileErrorType::NoNetwork, 0);
        co_return;
    }
    engine::WaitUntil coolDownOver{[this] {
        // m_LastRetryTime is -1 until the first retry, which therefore does not wait. Later, a
        // retry started at 10.0 that fails at 10.5 is followed by the next one at 12.0 or after.
        return !(m_LastRetryTime > 0) || engine::Time::time() - m_LastRetryTime >= kRetryCD;
    }};
    co_await coolDownOver;
    Retry();
}

engine::FrameTask FileFetcher::FetchAttempt() {
    // Owned fetchers stay alive while an attempt runs; the destructor of an
    // unowned one stops this task first.
    auto keepAlive = weak_from_this().lock();

    if (engine::Application::internetReachability() == engine::NetworkReachability::NotReachable) {
        m_FailureDetail = "the network is not reachable";
        co_await RetryAfterConnectionFailure();
        co_return;
    }

    auto request = std::make_shared<engine::WebRequest>(engine::WebRequest::Get(m_Url));
    request->SetConnectTimeout(m_AttemptLimits.connectTimeoutSeconds);
    request->SetLowSpeedLimit(m_AttemptLimits.lowSpeedBytesPerSecond, m_AttemptLimits.lowSpeedSeconds);
    // Kept by the chunk hook where the body moves (the network thread for libcurl).
    auto crc = std::make_shared<uLong>(0);
    auto handler = CreateDownloadHandler();
    // Hook and size bound are set while the handler is still held here, since the request takes
    // ownership below. PrepareAttempt comes after that because an override may reach the handler
    // through the request, as FileDownloader does.
    handler->SetChunkHook(
        [crc](const uint8_t* data, size_t size) { *crc = engine::Crc32(static_cast<uint32_t>(*crc), data, size); });
    if (m_MaxBodyBytes >= 0) handler->SetMaxBytes(static_cast<uint64_t>(m_MaxBodyBytes));
    request->SetDownloadHandler(std::move(handler));
    PrepareAttempt(*request, crc);
    m_Request = request;
    auto sent = request->Send();
    co_await sent;
    m_EndedAttemptsBytes += request->downloadedBytes();
    // Only bytes beyond the furthest any attempt reached keep the retry window
    // open: a server that cuts every attempt off at the same place (and does
    // not continue a partial file) sends bytes for ever but brings the file no
    // nearer.
    if (const uint64_t reached = AttemptStartByte(*request) + request->downloadedBytes();
        request->downloadedBytes() > 0 && reached > m_FurthestByte) {
        // If an attempt is cut off at byte 8000, one that starts over and stops at 8000 again
        // changes nothing here, while one that resumes at 8000 and receives 500 bytes moves the
        // mark to 8500 and reopens the window.
        m_FurthestByte = reached;
        m_LastByteTime = engine::Time::time();
        m_NextBackoff = kFirstRetryBackoff; // the server was there: the next pause starts short again
    }
    if (m_Request == request) m_Request.reset(); // the request is released when the attempt ends

    const int64_t status = request->responseCode();
    engine::DownloadHandler& body = *request->downloadHandler();
    // Asked before the status is judged, or an error status that refuses the range would end the
    // fetch as HttpError. It also has to follow the sum above, because dropping the partial file
    // resets the start byte that FileDownloader's AttemptStartByte returns.
    if (DropResumeAndRestart(*request)) {
        LogFailedAttempt(*request, "the server did not continue the partial file; it is fetched whole");
        StartFetch();
        co_return;
    }
    m_FailureDetail.clear();
    switch (request->result()) {
    case engine::WebRequestResult::Success:
        // A whole-file value of -1, meaning it could not be computed, fails here as well, since
        // the comparison is made only for a positive expected CRC-32.
        if (const int64_t whole = WholeFileCrc32(*request, static_cast<uint32_t>(*crc)); m_Crc32 > 0 && whole != m_Crc32) {
            m_FailureDetail = "the body's CRC-32 is " + std::to_string(whole) + ", not the expected " + std::to_string(m_Crc32);
            LogFailedAttempt(*request, m_FailureDetail);
            // Runs before the retry so that a subclass can discard the refused data; otherwise the
            // next attempt could take it for a partial file to continue.
            OnBodyRejected(body);
            RetryOrFail(FetchFileErrorType::MultiCrc32Error, 0);
        } else if (auto problem = BodyProblem(*request)) {
            m_FailureDetail = *problem;
            LogFailedAttempt(*request, *problem);
            OnBodyRejected(body);
            RetryOrFail(FetchFileErrorType::MultiCrc32Error, 0);
        } else {
            OnFetchSucceeded(*request);
        }
        co_return;
    case engine::WebRequestResult::DataProcessingError:
        // Tested ahead of the status, because an oversized body can come with a successful status
        // and would otherwise be reported as a storing failure, without a retry.
        if (body.bodyTooLarge()) {
            m_FailureDetail = "the body is larger than its " + std::to_string(m_MaxBodyBytes) + " bytes";
            engine::Debug::LogWarning("The body of " + engine::QuoteForLog(m_Url) + " is larger than its " + std::to_string(m_MaxBodyBytes) +
                                      " bytes and is refused");
            RetryOrFail(FetchFileErrorType::MultiCrc32Error, 0);
            co_return;
        }
        // The answer came but its body could not be stored.
        if (status > 0 && status < 400) {
            LogFailedAttempt(*request, request->error());
            if (body.ioErrorCode() != 0) {
                OnStoreFailed(*request, body.ioErrorCode());
            } else {
                ReportFailure(FetchFileErrorType::HttpError, status);
            }
            co_return;
        }
        break;
    default:
        break;
    }
    LogFailedAttempt(*request, request->error().empty() ? engine::WebRequestResultName(request->result()) : request->error());
    if (status == 0) {
        // No whole answer: say how far it got, or what the transport saw.
        const uint64_t came = AttemptStartByte(*request) + request->downloadedBytes();
        if (request->downloadedBytes() > 0) {
            // The count is a position in the whole file: an attempt resumed at 8000 that received
            // 500 bytes reads "after 8500 of 20000 bytes".
            m_ClosedDetail = "the connection was closed after " + std::to_string(came) +
                             (ExpectedFileBytes() >= 0 ? " of " + std::to_string(ExpectedFileBytes()) : std::string()) + " bytes";
            m_FailureDetail = m_ClosedDetail;
        } else {
            const std::string noAnswer = "no answer" + (request->error().empty() ? std::string() : ": " + request->error());
            // m_ClosedDetail outlives its attempt, so when later attempts get no answer the
            // message still tells how far the transfer had come.
            m_FailureDetail = m_ClosedDetail.empty() ? noAnswer : m_ClosedDetail + ", then " + noAnswer;
        }
        co_await RetryAfterConnectionFailure();
    } else if (status == kHttpSendTimeout || status == kHttpReceiveTimeout) {
        if (WithinRetryWindow()) {
            co_await RetryAfterBackoff();
        } else {
            // Outside the window a time-out answer is retried at once; the cool-down applies to
            // connection failures only.
            RetryOrFail(FetchFileErrorType::MultiTimeout, status);
        }
    } else {
        // Any other status, such as 404, is final and is reported without a retry, even when the
        // bound would allow one.
        ReportFailure(FetchFileErrorType::HttpError, status);
    }
}

} // namespace vela
