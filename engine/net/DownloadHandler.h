#pragma once
// Where a web request puts the response body. The transport hands each chunk
// of the final response to the handler as it arrives and completes it when the
// request ends; a handler that cannot take a chunk fails the request with a
// data-processing error. DownloadHandlerBuffer keeps the whole body in memory.
//
// Threads: while its request runs, a handler belongs to the transport. The
// libcurl transport feeds it on the network thread and completes it on a file
// worker (so writing, flushing and renaming files never holds up a frame); the
// scripted transport does both on the main thread. The chunk hook therefore
// must not touch main-thread state; the main thread reads the handler once the
// request is done (receivedBytes() may be read at any time).
//
//   auto handler = std::make_unique<engine::DownloadHandlerBuffer>();
//   handler->SetChunkHook([&](const uint8_t* p, size_t n) { crc = crc32(crc, p, n); });
//   request.SetDownloadHandler(std::move(handler));
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace engine {

enum class WebRequestResult;

class DownloadHandler {
public:
    using ChunkHook = std::function<void(const uint8_t* data, size_t size)>;

    virtual ~DownloadHandler() = default;

    // Sees every chunk before the handler stores it (for a checksum on the way).
    void SetChunkHook(ChunkHook hook) { m_chunkHook = std::move(hook); }
    // Refuses the body once it passes `maxBytes` (the request then ends as a
    // data-processing error with bodyTooLarge() set); nothing past the bound
    // is stored. No bound by default.
    void SetMaxBytes(uint64_t maxBytes) { m_maxBytes = maxBytes; }
    bool bodyTooLarge() const { return m_bodyTooLarge; }

    // The answer whose body comes: its HTTP status and headers (names as
    // sent), known before the first chunk; status 0 until then.
    int64_t answerStatus() const { return m_answerStatus; }
    // The value of an answer header (names ignore case); empty when absent.
    std::string AnswerHeader(const std::string& name) const;

    uint64_t receivedBytes() const { return m_received.load(std::memory_order_relaxed); }
    // Why the handler refused data or could not finish; empty when it did not.
    const std::string& error() const { return m_error; }
    // The operating system's error code of a failed write; 0 when none.
    int ioErrorCode() const { return m_ioErrorCode; }

    // Transport side: the answer's status line and headers, before its body.
    void SetAnswerHead(int64_t status, std::vector<std::pair<std::string, std::string>> headers) {
        m_answerStatus = status;
        m_answerHeaders = std::move(headers);
    }
    // Transport side. Receive returns false when the handler refuses the
    // chunk; the request then ends as a data-processing error.
    bool Receive(const uint8_t* data, size_t size);
    // The request has ended with `result`: the handler keeps the body (see
    // KeepsBodyOf) or throws away what came. Returns false when the handler
    // failed (a kept body could not be finished: the request becomes a
    // data-processing error).
    bool Complete(WebRequestResult result);

protected:
    // Called once before the first chunk (or at completion for an empty body).
    virtual bool OnBegin() { return true; }
    virtual bool OnReceive(const uint8_t* data, size_t size) = 0;
    // keep: the body is the answer (store it); otherwise discard it.
    virtual bool OnComplete(bool keep) = 0;
    // Which results keep the body: by default success and HTTP error answers
    // (an error page is part of the answer); no answer keeps nothing.
    virtual bool KeepsBodyOf(WebRequestResult result) const;
    // Records why the handler failed (and the OS error code of a failed write).
    void Fail(std::string message, int ioErrorCode = 0);

private:
    ChunkHook m_chunkHook;
    int64_t m_answerStatus = 0;
    std::vector<std::pair<std::string, std::string>> m_answerHeaders;
    uint64_t m_maxBytes = UINT64_MAX;
    bool m_bodyTooLarge = false;
    std::atomic<uint64_t> m_received{0};
    bool m_begun = false;
    bool m_failed = false;
    bool m_completed = false;
    std::string m_error;
    int m_ioErrorCode = 0;
};

// Collects the whole body in memory.
class DownloadHandlerBuffer final : public DownloadHandler {
public:
    const std::vector<uint8_t>& data() const { return m_data; }
    // The body as text (bytes as they came; UTF-8 for text answers).
    std::string text() const { return std::string(m_data.begin(), m_data.end()); }

protected:
    bool OnReceive(const uint8_t* data, size_t size) override;
    bool OnComplete(bool keep) override;

private:
    std::vector<uint8_t> m_data;
};

} // namespace engine
