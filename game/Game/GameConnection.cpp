/*
 * Cuts a TCP byte stream into text messages and passes them, and the reason for the end, to the
 * main thread. Received bytes go through Feed, and failures through End; both post their work with
 * OnMain. m_Ended is touched only on the main thread, and once it is set, messages and end reasons
 * still in the queue are dropped.
 */
#include "game/Game/GameConnection.h"

#include "engine/core/Errors.h"
#include "engine/core/MainThreadQueue.h"

#include <algorithm>

namespace game {

GameConnection::GameConnection(OnMessage onMessage, OnEnded onEnded)
    : m_OnMessage(std::move(onMessage)), m_OnEnded(std::move(onEnded)), m_Self(std::make_shared<GameConnection*>(this)) {
    onReceived = [this](const engine::Bytes& bytes, int32_t count) { Feed(bytes, count); };
    onClosed = [this] { End("the server closed the connection"); };
    onSocketError = [this](std::error_code ec) { End("socket error: " + ec.message()); };
    onException = [this](const std::exception& e) { End(e.what()); };
}

// The socket callbacks hold a raw `this`, so they are stopped before anything is torn down.
// Dropping m_Self then expires the weak references in queued work, which does nothing when it
// runs.
GameConnection::~GameConnection() {
    StopCallbacks();
    m_Self.reset();
}

void GameConnection::Open(const std::string& hostAndPort) {
    // The last colon splits the address, so "::1:7000" gives host "::1" and port 7000. The digit
    // and length checks come before std::stoul, which would throw on other text.
    const size_t colon = hostAndPort.rfind(':');
    const std::string port = colon == std::string::npos ? "" : hostAndPort.substr(colon + 1);
    if (colon == 0 || port.empty() || port.size() > 5 || port.find_first_not_of("0123456789") != std::string::npos ||
        std::stoul(port) > 65535) {
        End("the game server address is not host:port");
        return;
    }
    Connect(hostAndPort.substr(0, colon), static_cast<uint16_t>(std::stoul(port)));
}

void GameConnection::SendMessage(const std::string& text) {
    if (text.size() > kMaxMessage) throw engine::ArgumentException("GameConnection: a message is limited to 64 KiB");
    const auto n = static_cast<uint32_t>(text.size());
    // Sized once and filled in place (g++ 12 misreads an insert after a
    // four-byte initialiser as an overflow).
    engine::Bytes frame(4 + text.size());
    // A text of 300 bytes gets the prefix 00 00 01 2C.
    frame[0] = uint8_t(n >> 24), frame[1] = uint8_t(n >> 16), frame[2] = uint8_t(n >> 8), frame[3] = uint8_t(n);
    std::copy(text.begin(), text.end(), frame.begin() + 4);
    Send(frame);
}

void GameConnection::Finish() {
    // Set before Close, so that an end reported because of it finds the connection already ended
    // and onEnded stays silent.
    m_Ended = true;
    try {
        Close();
    } catch (const std::exception&) {
        // Already closed by the other side: nothing is left to end.
    }
}

void GameConnection::Feed(const engine::Bytes& bytes, int32_t count) {
    m_Pending.insert(m_Pending.end(), bytes.begin(), bytes.begin() + count);
    size_t at = 0;
    while (m_Pending.size() - at >= 4) {
        const uint32_t length = uint32_t{m_Pending[at]} << 24 | uint32_t{m_Pending[at + 1]} << 16 |
                                uint32_t{m_Pending[at + 2]} << 8 | m_Pending[at + 3];
        if (length > kMaxMessage) {
            m_Pending.clear();
            End("the server sent a message of " + std::to_string(length) + " bytes (the limit is 65536)");
            return;
        }
        // With a length of 5 and only 3 body bytes here, 7 - 0 - 4 = 3 is less than 5, so all 7
        // bytes wait in m_Pending. Two more bytes complete the message and move `at` to 9.
        if (m_Pending.size() - at - 4 < length) break;
        std::string message(m_Pending.begin() + static_cast<std::ptrdiff_t>(at + 4),
                            m_Pending.begin() + static_cast<std::ptrdiff_t>(at + 4 + length));
        at += 4 + length;
        OnMain([message = std::move(message)](GameConnection& c) {
            if (!c.m_Ended && c.m_OnMessage) c.m_OnMessage(message);
        });
    }
    m_Pending.erase(m_Pending.begin(), m_Pending.begin() + static_cast<std::ptrdiff_t>(at));
}

void GameConnection::End(const std::string& why) {
    OnMain([why](GameConnection& c) {
        // Tested inside the posted work because m_Ended belongs to the main thread. When an error
        // and a close both report, the first to run gives the reason.
        if (c.m_Ended) return;
        c.m_Ended = true;
        if (c.m_OnEnded) c.m_OnEnded(why);
    });
}

void GameConnection::OnMain(std::function<void(GameConnection&)> work) {
    engine::MainThreadQueue::Post([self = std::weak_ptr<GameConnection*>(m_Self), work = std::move(work)] {
        if (auto alive = self.lock()) work(**alive);
    });
}

} // namespace game
