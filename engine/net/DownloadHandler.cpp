/*
 * Guards the way of a response body into a handler's storage. Receive opens the handler on the
 * first call, holds each chunk against the size bound, shows it to the chunk hook and then passes
 * it to OnReceive; Complete settles the body once, with KeepsBodyOf deciding whether it stays. A
 * failure sticks: m_failed refuses later chunks and makes Complete discard what came.
 */
#include "engine/net/DownloadHandler.h"

#include "engine/net/WebRequest.h"
#include "engine/net/detail/WebTransfer.h"

namespace engine {

std::string DownloadHandler::AnswerHeader(const std::string& name) const {
    for (const auto& [n, v] : m_answerHeaders)
        if (detail::SameHeaderName(n, name)) return v;
    return {};
}

bool DownloadHandler::Receive(const uint8_t* data, size_t size) {
    if (m_failed || m_completed) return false;
    if (!m_begun) {
        m_begun = true;
        if (!OnBegin()) {
            m_failed = true;
            return false;
        }
    }
    if (size == 0) return true;
    const uint64_t received = m_received.load(std::memory_order_relaxed);
    // Compares with the room left because received + size could overflow: with a bound of 10 and 8
    // received, 3 bytes are refused (3 > 2) and 2 pass.
    if (size > m_maxBytes - received) {
        m_bodyTooLarge = true;
        m_failed = true;
        Fail("the body is larger than " + std::to_string(m_maxBytes) + " bytes");
        return false;
    }
    if (m_chunkHook) {
        m_chunkHook(data, size);
        if (m_completed) return false; // the hook ended the request (an abort)
    }
    if (!OnReceive(data, size)) {
        m_failed = true;
        return false;
    }
    m_received.store(received + size, std::memory_order_relaxed);
    return true;
}

bool DownloadHandler::Complete(WebRequestResult result) {
    // A repeated call runs no hook again and returns the verdict so far.
    if (m_completed) return !m_failed;
    m_completed = true;
    bool keep = !m_failed && KeepsBodyOf(result);
    if (keep && !m_begun) {
        m_begun = true; // an empty body still makes its (empty) result
        if (!OnBegin()) {
            m_failed = true;
            OnComplete(false);
            return false;
        }
    }
    if (!OnComplete(keep)) m_failed = true;
    return !m_failed;
}

bool DownloadHandler::KeepsBodyOf(WebRequestResult result) const {
    return result == WebRequestResult::Success || result == WebRequestResult::ProtocolError;
}

void DownloadHandler::Fail(std::string message, int ioErrorCode) {
    // The first non-empty message wins, together with its code.
    if (m_error.empty()) {
        m_error = std::move(message);
        m_ioErrorCode = ioErrorCode;
    }
}

bool DownloadHandlerBuffer::OnReceive(const uint8_t* data, size_t size) {
    m_data.insert(m_data.end(), data, data + size);
    return true;
}

bool DownloadHandlerBuffer::OnComplete(bool keep) {
    if (!keep) {
        m_data.clear();
        m_data.shrink_to_fit();
    }
    return true;
}

} // namespace engine
