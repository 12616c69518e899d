#include "framework/net/TcpSock.h"

#include "engine/core/Debug.h"
#include "engine/net/IoService.h"
#include "engine/core/MainThreadQueue.h"

#include <asio/buffer.hpp>
#include <asio/io_context.hpp>
#include <asio/ip/tcp.hpp>
#include <asio/post.hpp>

#include <algorithm>
#include <deque>
#include <exception>
#include <mutex>
#include <optional>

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
// on m_Socket and the state below it. No callback runs under `socketMutex`, so
// a callback may Send, pause or resume.
//
// Every report is tied to the connection it belongs to by `generation`: each
// connect, disconnect and close bumps it, and a report, a close or a restart
// of reading whose generation is no longer the current one is dropped. So the
// end of an old connection never reaches, or closes, the next one.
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
    size_t unsentBytes = 0;       // of the packets in sendQueue
    size_t sendQueueLimit = 0;    // 0: no bound
    bool connected = false;
    bool receiving = false;     // a receive is outstanding, or its completion is running
    bool receivePaused = false; // no next receive starts
    uint64_t generation = 0;

    std::recursive_mutex gate;
    TcpSock* owner;

    bool IsCurrent(uint64_t gen) {
        std::lock_guard lock(socketMutex);
        return gen == generation;
    }

    // Calls `f` on the owner if it is still there and `gen` is still the
    // current connection. The callbacks are called through copies, so that a
    // callback that destroys its socket does not destroy itself while it runs.
    template <class F>
    void RaiseIfCurrent(uint64_t gen, F&& f) {
        std::lock_guard g(gate);
        if (!owner || !IsCurrent(gen)) return;
        f(*owner);
    }

    void RaiseException(uint64_t gen, const std::exception& error) {
        try {
            RaiseIfCurrent(gen, [&](TcpSock& s) {
                if (auto callback = s.onException) callback(error);
            });
        } catch (const std::exception& e) {
            // Nothing is left to tell on this thread; the main thread logs it.
            engine::MainThreadQueue::Post([text = std::string(e.what())] { engine::Debug::LogError("TcpSock: onException raised: " + text); });
        }
    }

    // RaiseIfCurrent, with an error the callback raises going to onException
    // of the same connection.
    template <class F>
    void Report(uint64_t gen, F&& f) {
        try {
            RaiseIfCurrent(gen, f);
        } catch (const std::exception& e) {
            RaiseException(gen, e);
        }
    }

    // Reports a failure of a call made on another thread (or inside a
    // callback) later, on the I/O thread, for connection `gen`.
    // Called after the catch that took `error` has ended, and with the only
    // reference to it, so that the I/O thread alone touches the exception
    // from then on.
    void PostException(uint64_t gen, std::exception_ptr error) {
        asio::post(m_Socket.get_executor(), [self = shared_from_this(), gen, error = std::move(error)] {
            try {
                std::rethrow_exception(error);
            } catch (const std::exception& e) {
                self->RaiseException(gen, e);
            }
        });
    }

    // Calls `f` on the I/O thread for connection `gen`; its errors go to
    // onException.
    template <class F>
    void PostRaise(uint64_t gen, F f) {
        asio::post(m_Socket.get_executor(), [self = shared_from_this(), gen, f = std::move(f)] { self->Report(gen, f); });
    }

    // With socketMutex held.
    void StartReceive(uint64_t gen) {
        receiving = true;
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

    // With socketMutex held: ends the current connection's state and starts
    // the next generation, whose number it returns.
    uint64_t NextGenerationLocked() {
        sendQueue.clear();
        unsentBytes = 0;
        connected = false;
        receiving = false;
        return ++generation;
    }

    // Ends connection `gen`'s socket, if `gen` is still the current
    // connection; the generation after it, or none when another connection
    // (or its end) came first. The first error is thrown after the socket is
    // closed either way.
    std::optional<uint64_t> ShutdownAndClose(uint64_t gen) {
        std::error_code shutdownError;
        std::error_code closeError;
        uint64_t next = 0;
        {
            std::lock_guard lock(socketMutex);
            if (gen != generation) return std::nullopt;
            next = NextGenerationLocked();
            m_Socket.shutdown(asio::ip::tcp::socket::shutdown_both, shutdownError);
            m_Socket.close(closeError);
        }
        if (shutdownError) throw std::system_error(shutdownError, "TcpSock shutdown");
        if (closeError) throw std::system_error(closeError, "TcpSock close");
        return next;
    }

    uint64_t CurrentGeneration() {
        std::lock_guard lock(socketMutex);
        return generation;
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
                if (auto callback = s.onConnected) callback();
            });
            std::lock_guard lock(socketMutex);
            if (gen == generation && !receivePaused) StartReceive(gen);
        } catch (const std::exception& e) {
            RaiseException(gen, e);
        }
    }

    void ReceiveCallback(uint64_t gen, std::error_code ec, size_t count) {
        try {
            if (!IsCurrent(gen)) return;
            if (ec == asio::error::eof || (!ec && count == 0)) {
                // The peer closed its side: this connection ends, not one that
                // a Connect made meanwhile.
                std::lock_guard g(gate);
                std::optional<uint64_t> next;
                try {
                    next = ShutdownAndClose(gen);
                } catch (const std::exception& e) {
                    // Closed, with an error: that is this connection's end.
                    RaiseException(CurrentGeneration(), e);
                    return;
                }
                if (next) {
                    Report(*next, [](TcpSock& s) {
                        if (auto callback = s.onClosed) callback();
                    });
                }
                return;
            }
            if (ec) {
                {
                    std::lock_guard lock(socketMutex);
                    if (gen == generation) receiving = false;
                }
                RaiseIfCurrent(gen, [&](TcpSock& s) {
                    if (auto callback = s.onSocketError) callback(ec);
                });
                return;
            }
            RaiseIfCurrent(gen, [&](TcpSock& s) {
                auto callback = s.onReceived;
                if (!callback) return;
                engine::Bytes copy(m_ReveiveBuffer.begin(), m_ReveiveBuffer.begin() + static_cast<std::ptrdiff_t>(count));
                callback(copy, static_cast<int32_t>(count));
            });
            std::lock_guard lock(socketMutex);
            if (gen != generation) return;
            if (receivePaused) receiving = false; // ResumeReceive starts the next one
            else StartReceive(gen);
        } catch (const std::exception& e) {
            {
                std::lock_guard lock(socketMutex);
                if (gen == generation) receiving = false;
            }
            RaiseException(gen, e);
        }
    }

    void SendCallback(uint64_t gen, const std::shared_ptr<const engine::Bytes>& buffer, std::error_code ec, size_t count) {
        try {
            if (!IsCurrent(gen)) return;
            if (ec) {
                {
                    std::lock_guard lock(socketMutex);
                    if (gen == generation) sendQueue.clear(), unsentBytes = 0;
                }
                RaiseIfCurrent(gen, [&](TcpSock& s) {
                    if (auto callback = s.onSocketError) callback(ec);
                });
                return;
            }
            RaiseIfCurrent(gen, [&](TcpSock& s) {
                if (auto callback = s.onSent) callback(*buffer, static_cast<int32_t>(count));
            });
            std::lock_guard lock(socketMutex);
            if (gen != generation || sendQueue.empty()) return;
            Packet& packet = sendQueue.front();
            packet.offset += static_cast<int32_t>(count);
            unsentBytes -= std::min(unsentBytes, count);
            if (static_cast<size_t>(packet.offset) >= packet.buffer->size()) sendQueue.pop_front();
            if (!sendQueue.empty()) StartSend(gen);
        } catch (const std::exception& e) {
            RaiseException(gen, e);
        }
    }

    // The disconnect asked for connection `gen`.
    void DisconnectCallback(uint64_t gen) {
        try {
            std::lock_guard g(gate);
            if (const auto next = ShutdownAndClose(gen)) {
                Report(*next, [](TcpSock& s) {
                    if (auto callback = s.onDisconnected) callback();
                });
            }
        } catch (const std::exception& e) {
            RaiseException(CurrentGeneration(), e);
        }
    }
};

} // namespace detail

TcpSock::TcpSock() : m_Core(std::make_shared<detail::TcpSockCore>(this)) {}

TcpSock::~TcpSock() {
    StopCallbacks();
    std::lock_guard lock(m_Core->socketMutex);
    m_Core->NextGenerationLocked();
    std::error_code ignored;
    m_Core->m_Socket.close(ignored);
}

void TcpSock::StopCallbacks() {
    std::lock_guard g(m_Core->gate);
    m_Core->owner = nullptr;
}

void TcpSock::Deleter::operator()(TcpSock* sock) const {
    if (!sock) return;
    sock->StopCallbacks(); // before the derived part, which the callbacks may use, goes
    delete sock;
}

TcpSock& TcpSock::Connect(const std::string& host, uint16_t port) {
    detail::TcpSockCore& core = *m_Core;
    uint64_t gen = core.CurrentGeneration();
    std::exception_ptr error;
    try {
        asio::ip::tcp::resolver resolver(core.m_Socket.get_executor());
        auto results = resolver.resolve(host, std::to_string(port));
        if (results.empty()) throw std::system_error(asio::error::host_not_found, "TcpSock resolve " + host);
        const asio::ip::tcp::endpoint endpoint = results.begin()->endpoint();

        std::lock_guard lock(core.socketMutex);
        gen = core.NextGenerationLocked();
        core.receivePaused = false;
        std::error_code ignored;
        if (core.m_Socket.is_open()) core.m_Socket.close(ignored);
        core.m_Socket.open(endpoint.protocol());
        core.m_Socket.set_option(asio::ip::tcp::no_delay(true));
        core.m_Socket.async_connect(endpoint, [self = m_Core, gen](std::error_code ec) { self->ConnectCallback(gen, ec); });
    } catch (const std::exception&) {
        error = std::current_exception();
    }
    if (error) core.PostException(gen, std::move(error));
    return *this;
}

void TcpSock::Send(const engine::Bytes& data) { Send(std::make_shared<const engine::Bytes>(data)); }

void TcpSock::Send(std::shared_ptr<const engine::Bytes> packet) {
    detail::TcpSockCore& core = *m_Core;
    uint64_t gen = core.CurrentGeneration();
    std::exception_ptr error;
    try {
        if (!packet) throw engine::ArgumentNullException("TcpSock::Send: packet");
        std::unique_lock lock(core.socketMutex);
        gen = core.generation;
        const size_t size = packet->size();
        if (core.sendQueueLimit > 0 && size > core.sendQueueLimit - std::min(core.sendQueueLimit, core.unsentBytes)) {
            // The peer does not take what we send: the connection ends rather
            // than the queue growing.
            const size_t unsent = core.unsentBytes;
            gen = core.NextGenerationLocked();
            std::error_code ignored;
            core.m_Socket.shutdown(asio::ip::tcp::socket::shutdown_both, ignored);
            core.m_Socket.close(ignored);
            lock.unlock();
            throw engine::InvalidOperationException("TcpSock: the peer does not take what is sent: " + std::to_string(unsent) +
                                                    " bytes wait and " + std::to_string(size) + " more would pass the send queue's bound of " +
                                                    std::to_string(core.sendQueueLimit) + " bytes; the connection is closed");
        }
        core.sendQueue.push_back({std::move(packet), 0});
        core.unsentBytes += size;
        // A send made before the connection is up starts when it is.
        if (core.connected && core.sendQueue.size() == 1) core.StartSend(core.generation);
    } catch (const std::exception&) {
        error = std::current_exception();
    }
    if (error) core.PostException(gen, std::move(error));
}

void TcpSock::Disconnect() {
    asio::post(m_Core->m_Socket.get_executor(), [core = m_Core, gen = m_Core->CurrentGeneration()] { core->DisconnectCallback(gen); });
}

void TcpSock::Close() {
    detail::TcpSockCore& core = *m_Core;
    std::lock_guard g(core.gate); // a callback running on another thread ends first
    const auto next = core.ShutdownAndClose(core.CurrentGeneration());
    if (next) core.PostRaise(*next, [](TcpSock& s) {
        if (auto callback = s.onClosed) callback();
    });
}

void TcpSock::PauseReceive() {
    std::lock_guard lock(m_Core->socketMutex);
    m_Core->receivePaused = true;
}

void TcpSock::ResumeReceive() {
    detail::TcpSockCore& core = *m_Core;
    std::lock_guard lock(core.socketMutex);
    core.receivePaused = false;
    if (core.connected && !core.receiving) core.StartReceive(core.generation);
}

void TcpSock::SetSendQueueLimit(size_t bytes) {
    std::lock_guard lock(m_Core->socketMutex);
    m_Core->sendQueueLimit = bytes;
}

} // namespace vela
