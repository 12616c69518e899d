#pragma once
// The game's connection to its lobby server: length-prefixed text messages
// (a 4-byte big-endian length, then the bytes) over a TcpSock. Whole messages
// and the end of the connection are handed to the main thread, so the game's
// handlers run between frames like any other game code. A message longer than
// kMaxMessage ends the connection.
//
// Bounds. A server cannot make the connection hold more than it can hand
// over: past kMaxHeldBytes or kMaxHeldMessages waiting for the main thread,
// reading stops until the main thread has taken half of them, and the
// server's own sends then wait in the kernel. The main thread takes at most
// kMessagesPerFrame messages a frame, so a flood cannot stretch a frame, and
// each connection keeps at most one piece of work on the engine's queue. A
// server that does not read what the game sends ends the connection once
// kMaxUnsentBytes wait.
#include "framework/net/TcpSock.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace game {

class GameConnection final : public vela::TcpSock {
public:
    static constexpr uint32_t kMaxMessage = 64 * 1024;
    static constexpr size_t kMaxHeldBytes = 256 * 1024;
    static constexpr size_t kMaxHeldMessages = 1024;
    static constexpr size_t kMessagesPerFrame = 64;
    static constexpr size_t kMaxUnsentBytes = 1024 * 1024;

    using OnMessage = std::function<void(const std::string& message)>;
    using OnEnded = std::function<void(const std::string& why)>;

    // Both handlers run on the main thread; onEnded once, when the connection
    // failed, was closed by the server or broke a rule of the framing (or of
    // the bounds above). Made, used and destroyed on the main thread.
    GameConnection(OnMessage onMessage, OnEnded onEnded);
    ~GameConnection() override;

    // Connects to "host:port" (a numeric address, so the lookup never blocks).
    void Open(const std::string& hostAndPort);
    void SendMessage(const std::string& text);
    // Closes from our side; onEnded is not called for it.
    void Finish();

    // Messages received and not yet handed to the game. Any thread.
    size_t heldMessages() const;

private:
    struct Inbox;

    void Feed(const engine::Bytes& bytes, int32_t count); // I/O thread
    void End(const std::string& why);                     // any thread
    static void Deliver(const std::shared_ptr<Inbox>& inbox); // main thread, once a frame while work waits

    OnMessage m_OnMessage;
    OnEnded m_OnEnded;
    bool m_Ended = false;    // main thread
    engine::Bytes m_Pending; // I/O thread: bytes of an unfinished message
    std::shared_ptr<Inbox> m_Inbox;
};

} // namespace game
