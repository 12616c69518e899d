#pragma once
// TcpSock is the base of one client TCP connection: asynchronous connect,
// send, receive and disconnect, everything reported through callbacks. It
// imposes no framing: received bytes are handed over as they arrive. The game
// derives its connection classes from it.
//
//   class LobbyConnection : public vela::TcpSock {
//   public:
//       LobbyConnection() { onReceived = [this](const engine::Bytes& b, int32_t n) { Feed(b, n); }; }
//       ~LobbyConnection() override { StopCallbacks(); }   // before this class's members go
//   };
//   LobbyConnection c; c.Connect("127.0.0.1", 7000); c.Send(hello);
//
// Threads. The callbacks run on the engine's I/O thread (engine::IoService),
// never on the main thread; hand main-thread work over with
// engine::MainThreadQueue::Post. Set the callbacks before Connect. Send,
// Disconnect and Close may be called from any thread. Receives are one at a
// time, so onReceived calls of one socket never overlap.
//
// Name lookup. Connect resolves `host` synchronously on the calling thread. A
// numeric address (an IPv4 or IPv6 literal) never blocks; a game that connects
// by name from the main thread should resolve on a worker first, or call
// Connect from one, so that a slow resolver cannot stall a frame.
//
// Sends are queued: each Send goes out whole and in order, one write in
// flight; onSent reports every step the kernel accepted, with that step's
// count. A socket destroyed with operations outstanding runs no callback
// afterwards (the destructor waits for a callback that is running).
#include "engine/core/Delegate.h"
#include "engine/core/File.h"

#include <cstdint>
#include <exception>
#include <memory>
#include <string>
#include <system_error>

namespace vela {

namespace detail {
struct TcpSockCore;
}

class TcpSock {
public:
    virtual ~TcpSock();
    TcpSock(const TcpSock&) = delete;
    TcpSock& operator=(const TcpSock&) = delete;

    // Resolves `host`, takes its first address, opens a no-delay stream socket
    // of that family and starts connecting. Errors go to onException.
    TcpSock& Connect(const std::string& host, uint16_t port);
    // Starts sending all of `data` (after what earlier sends still hold).
    // The bytes are copied; the caller may change `data` at once.
    void Send(const engine::Bytes& data);
    // The same without a copy: the packet is shared, never changed, and held
    // until it is sent (one packet can go to many sockets).
    void Send(std::shared_ptr<const engine::Bytes> packet);
    // Starts an orderly disconnect; onDisconnected when it is done.
    void Disconnect();
    // Shuts both directions down, closes, then onClosed. Its errors go to the
    // caller.
    void Close();

    engine::Action<> onConnected;
    // The packet being sent and how many of its bytes went out in this step.
    engine::Action<const engine::Bytes&, int32_t> onSent;
    // A new array holding exactly the bytes received, and its length.
    engine::Action<const engine::Bytes&, int32_t> onReceived;
    engine::Action<> onDisconnected;
    engine::Action<> onClosed;
    // A send or receive completed with this socket error.
    engine::Action<std::error_code> onSocketError;
    // An operation failed (name lookup, connect, a handler's own error).
    engine::Action<const std::exception&> onException;

protected:
    TcpSock();
    // No callback runs after this returns; waits for one that is running.
    // A derived class whose callbacks use its own members calls it first in
    // its destructor.
    void StopCallbacks();

private:
    std::shared_ptr<detail::TcpSockCore> m_Core;
};

} // namespace vela
