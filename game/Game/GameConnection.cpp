#include "game/Game/GameConnection.h"

#include "engine/core/Errors.h"
#include "engine/core/MainThreadQueue.h"

#include <algorithm>
#include <deque>
#include <mutex>
#include <optional>

namespace game {

// What the I/O thread has handed over and the main thread has not taken yet.
// Lock order: a TcpSock callback (I/O thread) takes `mutex` inside the
// socket's own gate; the main thread calls the socket's pause and resume
// under `mutex`, and never calls a handler under it.
struct GameConnection::Inbox {
    std::mutex mutex;
    std::deque<std::string> messages;
    size_t bytes = 0;
    std::optional<std::string> ended; // why the connection ended; handed over after the messages
    bool endTaken = false;
    bool deliveryPosted = false; // a Deliver waits on the engine's queue
    bool paused = false;         // the socket stopped reading for us
    GameConnection* owner;       // main thread; null once the connection is gone

    explicit Inbox(GameConnection* c) : owner(c) {}

    bool Full() const { return messages.size() >= kMaxHeldMessages || bytes >= kMaxHeldBytes; }
    bool HalfEmpty() const { return messages.size() <= kMaxHeldMessages / 2 && bytes <= kMaxHeldBytes / 2; }
    bool Waiting() const { return !messages.empty() || (ended && !endTaken); }

    // With `mutex` held: makes sure one Deliver will run.
    void PostDelivery(const std::shared_ptr<Inbox>& self) {
        if (deliveryPosted) return;
        deliveryPosted = true;
        engine::MainThreadQueue::Post([self] { Deliver(self); });
    }
};

GameConnection::GameConnection(OnMessage onMessage, OnEnded onEnded)
    : m_OnMessage(std::move(onMessage)), m_OnEnded(std::move(onEnded)), m_Inbox(std::make_shared<Inbox>(this)) {
    SetSendQueueLimit(kMaxUnsentBytes);
    onReceived = [this](const engine::Bytes& bytes, int32_t count) { Feed(bytes, count); };
    onClosed = [this] { End("the server closed the connection"); };
    onSocketError = [this](std::error_code ec) { End("socket error: " + ec.message()); };
    onException = [this](const std::exception& e) { End(e.what()); };
}

GameConnection::~GameConnection() {
    StopCallbacks();
    std::lock_guard lock(m_Inbox->mutex);
    m_Inbox->owner = nullptr;
    m_Inbox->messages.clear();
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

size_t GameConnection::heldMessages() const {
    std::lock_guard lock(m_Inbox->mutex);
    return m_Inbox->messages.size();
}

void GameConnection::Feed(const engine::Bytes& bytes, int32_t count) {
    m_Pending.insert(m_Pending.end(), bytes.begin(), bytes.begin() + count);
    std::deque<std::string> messages;
    size_t messageBytes = 0;
    size_t at = 0;
    while (m_Pending.size() - at >= 4) {
        const uint32_t length = uint32_t{m_Pending[at]} << 24 | uint32_t{m_Pending[at + 1]} << 16 |
                                uint32_t{m_Pending[at + 2]} << 8 | m_Pending[at + 3];
        if (length > kMaxMessage) {
            m_Pending.clear();
            // What came before the oversized message is still handed over, then the end.
            {
                std::lock_guard lock(m_Inbox->mutex);
                for (auto& m : messages) m_Inbox->bytes += m.size(), m_Inbox->messages.push_back(std::move(m));
            }
            End("the server sent a message of " + std::to_string(length) + " bytes (the limit is 65536)");
            try {
                Close(); // the framing is lost: nothing more is read
            } catch (const std::exception&) {
                // Closed already.
            }
            return;
        }
        if (m_Pending.size() - at - 4 < length) break;
        messages.emplace_back(m_Pending.begin() + static_cast<std::ptrdiff_t>(at + 4),
                              m_Pending.begin() + static_cast<std::ptrdiff_t>(at + 4 + length));
        messageBytes += length;
        at += 4 + length;
    }
    m_Pending.erase(m_Pending.begin(), m_Pending.begin() + static_cast<std::ptrdiff_t>(at));
    if (messages.empty()) return;
    std::lock_guard lock(m_Inbox->mutex);
    for (auto& m : messages) m_Inbox->messages.push_back(std::move(m));
    m_Inbox->bytes += messageBytes;
    if (m_Inbox->Full() && !m_Inbox->paused) {
        m_Inbox->paused = true;
        PauseReceive();
    }
    m_Inbox->PostDelivery(m_Inbox);
}

void GameConnection::End(const std::string& why) {
    std::lock_guard lock(m_Inbox->mutex);
    if (m_Inbox->ended) return; // the first reason holds
    m_Inbox->ended = why;
    m_Inbox->PostDelivery(m_Inbox);
}

void GameConnection::Deliver(const std::shared_ptr<Inbox>& inbox) {
    for (size_t handed = 0; handed < kMessagesPerFrame; ++handed) {
        std::optional<std::string> message, ended;
        {
            std::lock_guard lock(inbox->mutex);
            if (!inbox->owner) return;
            if (inbox->owner->m_Ended) {
                // Finished from our side: what came is no longer wanted.
                inbox->messages.clear();
                inbox->bytes = 0;
                inbox->endTaken = true;
            }
            if (!inbox->messages.empty()) {
                message = std::move(inbox->messages.front());
                inbox->messages.pop_front();
                inbox->bytes -= message->size();
            } else if (inbox->ended && !inbox->endTaken) {
                inbox->endTaken = true;
                ended = inbox->ended;
            } else {
                break;
            }
        }
        // A handler may finish or destroy the connection.
        GameConnection& c = *inbox->owner;
        if (message && c.m_OnMessage) c.m_OnMessage(*message);
        if (ended) {
            c.m_Ended = true;
            if (c.m_OnEnded) c.m_OnEnded(*ended);
        }
        if (!inbox->owner) return;
    }
    std::lock_guard lock(inbox->mutex);
    if (!inbox->owner) return;
    if (inbox->paused && inbox->HalfEmpty()) {
        inbox->paused = false;
        inbox->owner->ResumeReceive();
    }
    inbox->deliveryPosted = false;
    if (inbox->Waiting()) inbox->PostDelivery(inbox); // the rest in the next frame
}

} // namespace game
