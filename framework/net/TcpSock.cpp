#include "framework/net/TcpSock.h"

#include "engine/core/Debug.h"
#include "engine/net/IoService.h"
#include "engine/core/MainThreadQueue.h"

#include <asio/buffer.hpp>
#include <asio/io_context.hpp>
#include <asio/ip/tcp.hpp>
#include <asio/post.hpp>

#include <deque>
#include <mutex>

namespace vela {

namespace detail {

namespace {
constexpr size_t kReceiveBufferSize = 65536;
}

// The state that completion handlers share with the socket object. Handlers
// hold it alive; `owner` says whether the TcpSock is still there to call.
//
// Two locks, always taken in this order: `gate` is held while a callback runs
// (so StopCallbacks and Close can wait for it), `socketMutex` around every call
// on m_Socket and the send queue. No callback runs under `socketMutex`, so a
// callback may Send.
struct TcpSockCore : std::enable_shared_from_this<TcpSockCore> {
    struct Packet {
        std::shared_ptr<const engine::Bytes> buffer;
        int32_t offset = 0;
    };

    explicit TcpSockCore(TcpSock* sock) : m_Socket(engine::IoService::Context()), m_ReveiveBuffer(kReceiveBufferSize), owner(sock) {}

    std::mutex socketMutex;
    asio::ip::tcp::socket m_Socket;
    engine::Bytes m_ReveiveBuffer;
    std::deque<Packet> sendQueue; // the front one is being written
    bool connected = false;
    // Bumped by every connect, disconnect and close: completions of an earlier
    // connection (aborted reads and writes) are dropped, not reported.
    uint64_t generation = 0;

    std::recursive_mutex gate;
    TcpSock* owner;

    bool IsCurrent(uint64_t gen) {
        std::lock_guard lock(socketMutex);
        return gen == generation;
    }

    // Calls `f` on the owner if it is still there and `gen` is still the
    // current connection.
    template <class F>
    void RaiseIfCurrent(uint64_t gen, F&& f) {
        std::lock_guard g(gate);
        if (!owner || !IsCurrent(gen)) return;
        f(*owner);
    }

    template <class F>
    void Raise(F&& f) {
        std::lock_guard g(gate);
        if (owner) f(*owner);
    }

    void RaiseException(const std::exception& error) {
        try {
            Raise([&](TcpSock& s) {
                if (s.onException) s.onException(error);
            });
        } catch (const std::exception& e) {
            // Nothing is left to tell on this thread; the main thread logs it.
            engine::MainThreadQueue::Post([text = std::string(e.what())] { engine::Debug::LogError("TcpSock: onException raised: " + text); });
        }
    }

    // With socketMutex held.
    void StartReceive(uint64_t gen) {
        m_Socket.async_read_some(asio::buffer(m_ReveiveBuffer), [self = shared_from_this(), gen](std::error_code ec, size_t count) {
            self->ReceiveCallback(gen, ec, count);
        });
    }

    // With socketMutex held.
    void StartSend(uint64_t gen) {
        const Packet& packet = sendQueue.front();
        auto rest = asio::buffer(packet.buffer->data() + packet.offset, packet.buffer->size() - static_cast<size_t>(packet.offset));
        m_Socket.async_write_some(rest, [self = shared_from_this(), gen, buffer = packet.buffer](std::error_code ec, size_t count) {
            self->SendCallback(gen, buffer, ec, count);
        });
    }

    // Ends the current connection's socket; the first error is thrown after
    // the socket is closed either way.
    void ShutdownAndClose() {
        std::error_code shutdownError;
        std::error_code closeError;
        {
            std::lock_guard lock(socketMutex);
            ++generation;
            sendQueue.clear();
            connected = false;
            m_Socket.shutdown(asio::ip::tcp::socket::shutdown_both, shutdownError);
            m_Socket.close(closeError);
        }
        if (shutdownError) throw std::system_error(shutdownError, "TcpSock shutdown");
        if (closeError) throw std::system_error(closeError, "TcpSock close");
    }

    void CloseAndNotify() {
        std::lock_guard g(gate);
        ShutdownAndClose();
        Raise([](TcpSock& s) {
            if (s.onClosed) s.onClosed();
        });
    }

    void ConnectCallback(uint64_t gen, std::error_code ec) {
        try {
            if (!IsCurrent(gen)) return;
            if (ec) throw std::system_error(ec, "TcpSock connect");
            {
                // Sends queued before the connection was up start here, in the
                // same step that lets later sends start themselves: a Send
                // from onConnected must not find a second writer.
                std::lock_guard lock(socketMutex);
                if (gen != generation) return;
                connected = true;
                if (!sendQueue.empty()) StartSend(gen);
            }
            RaiseIfCurrent(gen, [](TcpSock& s) {
                if (s.onConnected) s.onConnected();
            });
            std::lock_guard lock(socketMutex);
            if (gen == generation) StartReceive(gen);
        } catch (const std::exception& e) {
            if (IsCurrent(gen)) RaiseException(e);
        }
    }

    void ReceiveCallback(uint64_t gen, std::error_code ec, size_t count) {
        try {
            if (!IsCurrent(gen)) return;
            if (ec == asio::error::eof || (!ec && count == 0)) {
                // The peer closed its side.
                CloseAndNotify();
                return;
            }
            if (ec) {
                RaiseIfCurrent(gen, [&](TcpSock& s) {
                    if (s.onSocketError) s.onSocketError(ec);
                });
                return;
            }
            RaiseIfCurrent(gen, [&](TcpSock& s) {
                if (!s.onReceived) return;
                engine::Bytes copy(m_ReveiveBuffer.begin(), m_ReveiveBuffer.begin() + static_cast<std::ptrdiff_t>(count));
                s.onReceived(copy, static_cast<int32_t>(count));
            });
            std::lock_guard lock(socketMutex);
            if (gen == generation) StartReceive(gen);
        } catch (const std::exception& e) {
            RaiseException(e);
        }
    }

    void SendCallback(uint64_t gen, const std::shared_ptr<const engine::Bytes>& buffer, std::error_code ec, size_t count) {
        try {
            if (!IsCurrent(gen)) return;
            if (ec) {
                {
                    std::lock_guard lock(socketMutex);
                    if (gen == generation) sendQueue.clear();
                }
                RaiseIfCurrent(gen, [&](TcpSock& s) {
                    if (s.onSocketError) s.onSocketError(ec);
                });
                return;
            }
            RaiseIfCurrent(gen, [&](TcpSock& s) {
                if (s.onSent) s.onSent(*buffer, static_cast<int32_t>(count));
            });
            std::lock_guard lock(socketMutex);
            if (gen != generation || sendQueue.empty()) return;
            Packet& packet = sendQueue.front();
            packet.offset += static_cast<int32_t>(count);
            if (static_cast<size_t>(packet.offset) >= packet.buffer->size()) sendQueue.pop_front();
            if (!sendQueue.empty()) StartSend(gen);
        } catch (const std::exception& e) {
            RaiseException(e);
        }
    }

    void DisconnectCallback() {
        try {
            ShutdownAndClose();
            Raise([](TcpSock& s) {
                if (s.onDisconnected) s.onDisconnected();
            });
        } catch (const std::exception& e) {
            RaiseException(e);
        }
    }
};

} // namespace detail

TcpSock::TcpSock() : m_Core(std::make_shared<detail::TcpSockCore>(this)) {}

TcpSock::~TcpSock() {
    StopCallbacks();
    std::lock_guard lock(m_Core->socketMutex);
    ++m_Core->generation;
    m_Core->sendQueue.clear();
    std::error_code ignored;
    m_Core->m_Socket.close(ignored);
}

void TcpSock::StopCallbacks() {
    std::lock_guard g(m_Core->gate);
    m_Core->owner = nullptr;
}

TcpSock& TcpSock::Connect(const std::string& host, uint16_t port) {
    detail::TcpSockCore& core = *m_Core;
    try {
        asio::ip::tcp::resolver resolver(core.m_Socket.get_executor());
        auto results = resolver.resolve(host, std::to_string(port));
        if (results.empty()) throw std::system_error(asio::error::host_not_found, "TcpSock resolve " + host);
        const asio::ip::tcp::endpoint endpoint = results.begin()->endpoint();

        std::lock_guard lock(core.socketMutex);
        const uint64_t gen = ++core.generation;
        core.sendQueue.clear();
        core.connected = false;
        std::error_code ignored;
        if (core.m_Socket.is_open()) core.m_Socket.close(ignored);
        core.m_Socket.open(endpoint.protocol());
        core.m_Socket.set_option(asio::ip::tcp::no_delay(true));
        core.m_Socket.async_connect(endpoint, [self = m_Core, gen](std::error_code ec) { self->ConnectCallback(gen, ec); });
    } catch (const std::exception& e) {
        core.RaiseException(e);
    }
    return *this;
}

void TcpSock::Send(const engine::Bytes& data) { Send(std::make_shared<const engine::Bytes>(data)); }

void TcpSock::Send(std::shared_ptr<const engine::Bytes> packet) {
    detail::TcpSockCore& core = *m_Core;
    try {
        if (!packet) throw engine::ArgumentNullException("TcpSock::Send: packet");
        std::lock_guard lock(core.socketMutex);
        core.sendQueue.push_back({std::move(packet), 0});
        // A send made before the connection is up starts when it is.
        if (core.connected && core.sendQueue.size() == 1) core.StartSend(core.generation);
    } catch (const std::exception& e) {
        core.RaiseException(e);
    }
}

void TcpSock::Disconnect() {
    asio::post(m_Core->m_Socket.get_executor(), [core = m_Core] { core->DisconnectCallback(); });
}

void TcpSock::Close() { m_Core->CloseAndNotify(); }

} // namespace vela
