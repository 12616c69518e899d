#pragma once
// A plain blocking TCP peer on the loopback address for socket tests: it
// listens on a free port of 127.0.0.1 or ::1, accepts one connection and lets
// the test read, write, close or reset it from its own thread.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace vela::test {

class LoopbackPeer {
public:
    enum class Family { IPv4, IPv6 };
    // `receiveBuffer` > 0 sets the accepted socket's receive buffer (SO_RCVBUF),
    // to make a slow reader that the sender fills quickly.
    explicit LoopbackPeer(Family family = Family::IPv4, int receiveBuffer = 0);
    ~LoopbackPeer();
    LoopbackPeer(const LoopbackPeer&) = delete;
    LoopbackPeer& operator=(const LoopbackPeer&) = delete;

    uint16_t port() const { return m_port; }
    std::string host() const;

    // Waits for the connection (at most `seconds`); false when none came.
    bool Accept(double seconds = 10);
    // Reads exactly `count` bytes; fewer when the connection ends first.
    std::vector<uint8_t> ReadExactly(size_t count, double seconds = 30);
    // Reads until the other side closes (at most `seconds`).
    std::vector<uint8_t> ReadToEnd(double seconds = 30);
    // Reads and drops what comes until the other side closes or resets the
    // connection (true), or `seconds` pass (false).
    bool WaitForEnd(double seconds = 30);
    void WriteAll(const std::vector<uint8_t>& bytes);
    // An orderly close (FIN).
    void Close();
    // An abortive close: the other side sees a connection reset.
    void Reset();

private:
    Family m_family;
    int m_receiveBuffer;
    int m_listener = -1;
    int m_conn = -1;
    uint16_t m_port = 0;
};

} // namespace vela::test
