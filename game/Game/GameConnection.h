#pragma once
// The game's connection to its lobby server: length-prefixed text messages
// (a 4-byte big-endian length, then the bytes) over a TcpSock. Whole messages
// and the end of the connection are handed to the main thread through the
// engine's queue, so the game's handlers run between frames like any other
// game code. A message longer than kMaxMessage ends the connection.
#include "framework/net/TcpSock.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace game {

class GameConnection final : public vela::TcpSock {
public:
    static constexpr uint32_t kMaxMessage = 64 * 1024;

    using OnMessage = std::function<void(const std::string& message)>;
    using OnEnded = std::function<void(const std::string& why)>;

    // Both handlers run on the main thread; onEnded once, when the connection
    // failed, was closed by the server or broke a rule of the framing.
    GameConnection(OnMessage onMessage, OnEnded onEnded);
    ~GameConnection() override;

    // Connects to "host:port" (a numeric address, so the lookup never blocks).
    void Open(const std::string& hostAndPort);
    void SendMessage(const std::string& text);
    // Closes from our side; onEnded is not called for it.
    void Finish();

private:
    void Feed(const engine::Bytes& bytes, int32_t count); // I/O thread
    void End(const std::string& why);                     // any thread
    void OnMain(std::function<void(GameConnection&)> work);

    OnMessage m_OnMessage;
    OnEnded m_OnEnded;
    bool m_Ended = false;                  // main thread
    engine::Bytes m_Pending;               // I/O thread: bytes of an unfinished message
    std::shared_ptr<GameConnection*> m_Self; // posted work finds the connection through it, or finds it gone
};

} // namespace game
