/*
 * Plays the remote end of a TCP connection with plain POSIX sockets. The constructor already binds
 * and listens, so a client can connect as soon as the port is known, even before Accept takes the
 * connection out of the queue. Reading and writing work on the one accepted descriptor, so a
 * successful Accept has to come first. The reads poll in short slices against a steady-clock
 * deadline and report an early end through their result, while failures in setup or sending throw.
 */
#include "tests/support/LoopbackPeer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <stdexcept>

namespace vela::test {

namespace {

[[noreturn]] void Fail(const char* what) { throw std::runtime_error(std::string("LoopbackPeer: ") + what + ": " + std::strerror(errno)); }

bool WaitReadable(int fd, double seconds) {
    pollfd p{fd, POLLIN, 0};
    // A hangup or a socket error also makes poll return more than 0, so the recv that follows gets
    // to see the end of the connection. Seconds become whole milliseconds: 0.1 waits 100 ms.
    return ::poll(&p, 1, static_cast<int>(seconds * 1000)) > 0;
}

} // namespace

LoopbackPeer::LoopbackPeer(Family family, int receiveBuffer) : m_family(family), m_receiveBuffer(receiveBuffer) {
    const int domain = family == Family::IPv4 ? AF_INET : AF_INET6;
    m_listener = ::socket(domain, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (m_listener < 0) Fail("socket");
    // A buffer set on the listener is inherited by the accepted socket, and
    // only then does it shape the window the sender sees.
    if (receiveBuffer > 0) ::setsockopt(m_listener, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
    if (family == Family::IPv4) {
        // The port stays 0, which asks the kernel for a free one; getsockname then tells which it
        // chose.
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::bind(m_listener, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) Fail("bind");
        socklen_t len = sizeof a;
        ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&a), &len);
        m_port = ntohs(a.sin_port);
    } else {
        sockaddr_in6 a{};
        a.sin6_family = AF_INET6;
        a.sin6_addr = in6addr_loopback;
        if (::bind(m_listener, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) Fail("bind");
        socklen_t len = sizeof a;
        ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&a), &len);
        m_port = ntohs(a.sin6_port);
    }
    if (::listen(m_listener, 4) != 0) Fail("listen");
}

LoopbackPeer::~LoopbackPeer() {
    if (m_conn >= 0) ::close(m_conn);
    if (m_listener >= 0) ::close(m_listener);
}

std::string LoopbackPeer::host() const { return m_family == Family::IPv4 ? "127.0.0.1" : "::1"; }

bool LoopbackPeer::Accept(double seconds) {
    if (!WaitReadable(m_listener, seconds)) return false;
    m_conn = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
    return m_conn >= 0;
}

std::vector<uint8_t> LoopbackPeer::ReadExactly(size_t count, double seconds) {
    std::vector<uint8_t> out(count);
    size_t got = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (got < count && std::chrono::steady_clock::now() < deadline) {
        // The short slice lets the loop look at the deadline on a quiet connection, which is
        // overrun by about 0.1 s at most.
        if (!WaitReadable(m_conn, 0.1)) continue;
        // Asking for no more than is still lacking leaves later bytes in the socket for the next
        // read.
        const ssize_t n = ::recv(m_conn, out.data() + got, count - got, 0);
        if (n <= 0) break;
        got += static_cast<size_t>(n);
    }
    // Cuts off the zeroed tail, so the size tells the caller how much really came.
    out.resize(got);
    return out;
}

std::vector<uint8_t> LoopbackPeer::ReadToEnd(double seconds) {
    std::vector<uint8_t> out;
    uint8_t chunk[65536];
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < deadline) {
        if (!WaitReadable(m_conn, 0.1)) continue;
        const ssize_t n = ::recv(m_conn, chunk, sizeof chunk, 0);
        if (n <= 0) break;
        out.insert(out.end(), chunk, chunk + n);
    }
    return out;
}

bool LoopbackPeer::WaitForEnd(double seconds) {
    uint8_t chunk[65536];
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < deadline) {
        if (!WaitReadable(m_conn, 0.1)) continue;
        const ssize_t n = ::recv(m_conn, chunk, sizeof chunk, 0);
        // A reset arrives as an error from recv and counts as an end just like an orderly close;
        // only an interrupted call goes round again.
        if (n == 0 || (n < 0 && errno != EINTR)) return true;
    }
    return false;
}

void LoopbackPeer::WriteAll(const std::vector<uint8_t>& bytes) {
    size_t sent = 0;
    while (sent < bytes.size()) {
        // MSG_NOSIGNAL turns a write to a closed connection into an error here instead of a
        // SIGPIPE that would end the test process. One send may take only part of the bytes, hence
        // the loop.
        const ssize_t n = ::send(m_conn, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n < 0) {
            if (errno == EINTR) continue;
            Fail("send");
        }
        sent += static_cast<size_t>(n);
    }
}

void LoopbackPeer::Close() {
    if (m_conn < 0) return;
    ::close(m_conn);
    // Keeps the destructor and a second Close or Reset from closing a descriptor number that may
    // by then belong to something else.
    m_conn = -1;
}

void LoopbackPeer::Reset() {
    if (m_conn < 0) return;
    // Lingering switched on with a time of zero makes close drop unsent data and send RST in place
    // of FIN.
    linger l{1, 0};
    ::setsockopt(m_conn, SOL_SOCKET, SO_LINGER, &l, sizeof l);
    ::close(m_conn);
    m_conn = -1;
}

} // namespace vela::test
