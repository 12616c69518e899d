#pragma once
// TcpSock is the base of one client TCP connection: asynchronous connect,
// send, receive and disconnect, everything reported through callbacks. It
// imposes no framing: received bytes are handed over as they arrive. The game
// derives its connection classes from it.
//
//   class LobbyConnection : public vela::TcpSock {
//   public:
//       LobbyConnection() { onReceived = [this](const engine::Bytes& b, int32_t n) { Feed(b, n); }; }
//   };
//   auto c = vela::TcpSock::Make<LobbyConnection>();
//   c->Connect("127.0.0.1", 7000); c->Send(hello);
//
// Threads. Every callback runs on the engine's I/O thread (engine::IoService),
// never on the main thread and never from inside Connect, Send or Close (a
// failure they meet at once is reported later, on that thread); hand
// main-thread work over with engine::MainThreadQueue::Post.
// Set the callbacks before Connect. Send, Disconnect, Close and the receive
// pause may be called from any thread. Receives are one at a time, so
// onReceived calls of one socket never overlap.
//
// Lifetime. A connection owned through Make's handle stops its callbacks
// before any part of it is destroyed, so callbacks may use the derived class's
// members, and the handle may be dropped on any thread, also from inside a
// callback. A connection owned otherwise (on the stack, as a member) must call
// StopCallbacks first in its destructor when its callbacks use its members.
// Either way the destruction waits for a callback that is running on another
// thread, and none runs afterwards.
//
// Connections. Each Connect begins a new connection of the same object;
// whatever is still on its way for an earlier one (its data, its errors, the
// end of a Disconnect or Close asked for it) is dropped, and never touches
// the new one.
//
// Name lookup. Connect resolves `host` synchronously on the calling thread. A
// numeric address (an IPv4 or IPv6 literal) never blocks; a game that connects
// by name from the main thread should resolve on a worker first, or call
// Connect from one, so that a slow resolver cannot stall a frame.
//
// Sends are queued: each Send goes out whole and in order, one write in
// flight; onSent reports every step the kernel accepted, with that step's
// count. With a send queue bound set, a Send that would queue more unsent
// bytes than the bound closes the connection and reports onException.
//
// Back-pressure. PauseReceive stops reading after the receive in progress, so
// that a peer cannot send faster than the owner takes what came; the kernel's
// window then holds the peer back. ResumeReceive reads again.
#include "engine/core/Delegate.h"
#include "engine/core/File.h"

#include <cstddef>
#include <cstdint>
#include <exception>
#include <memory>
#include <string>
#include <system_error>
#include <type_traits>
#include <utility>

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
    // caller (and no onClosed follows).
    void Close();

    // Stops reading after the receive in progress, until ResumeReceive.
    // Connect starts reading again.
    void PauseReceive();
    void ResumeReceive();
    // At most this many unsent bytes wait in the send queue (0, the default:
    // no bound). A Send over it closes the connection and reports
    // onException.
    void SetSendQueueLimit(size_t bytes);

    // Owns a connection: stops its callbacks, then destroys it.
    struct Deleter {
        void operator()(TcpSock* sock) const;
    };
    template <class T>
    using Handle = std::unique_ptr<T, Deleter>;
    template <class T, class... Args>
    static Handle<T> Make(Args&&... args) {
        static_assert(std::is_base_of_v<TcpSock, T>, "Make builds connections");
        return Handle<T>(new T(std::forward<Args>(args)...));
    }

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
    // No callback runs after this returns; waits for one that is running on
    // another thread. A derived class owned without Make's handle, whose
    // callbacks use its own members, calls it first in its destructor.
    void StopCallbacks();

private:
    std::shared_ptr<detail::TcpSockCore> m_Core;
};

} // namespace vela
