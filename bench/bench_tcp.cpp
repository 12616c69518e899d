// TcpSock on loopback, in one run:
//  - throughput of one connection sending 1 MiB packets to a reading peer,
//    at most 4 MiB queued (as a streaming sender would), against a plain
//    blocking-socket loop sending the same packets to the same kind of peer
//    (goal: at least 0.8 of the plain loop);
//  - round trips per second of 64-byte messages echoed by a peer, each answer
//    handed to the main thread through the engine's queue and answered from
//    there, unpaced and at 60 frames per second.
//
//   bench_tcp [--megabytes N] [--rounds N] [--seconds S]
#include "cli/CommandLine.h"
#include "framework/net/TcpSock.h"

#include "engine/core/Engine.h"
#include "engine/core/MainThreadQueue.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// A loopback listener whose one connection is served by `serve` on a thread.
class Peer {
public:
    template <class F>
    explicit Peer(F serve) {
        m_listener = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(m_listener, reinterpret_cast<sockaddr*>(&a), sizeof a);
        socklen_t len = sizeof a;
        ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&a), &len);
        m_port = ntohs(a.sin_port);
        ::listen(m_listener, 1);
        m_thread = std::thread([this, serve] {
            const int fd = ::accept(m_listener, nullptr, nullptr);
            const int one = 1;
            ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
            serve(fd);
            ::close(fd);
        });
    }
    ~Peer() {
        m_thread.join();
        ::close(m_listener);
    }
    uint16_t port() const { return m_port; }

private:
    int m_listener = -1;
    uint16_t m_port = 0;
    std::thread m_thread;
};

// Reads `total` bytes and returns.
auto Sink(size_t total) {
    return [total](int fd) {
        std::vector<uint8_t> buf(1 << 20);
        size_t got = 0;
        while (got < total) {
            const ssize_t n = ::recv(fd, buf.data(), buf.size(), 0);
            if (n <= 0) break;
            got += static_cast<size_t>(n);
        }
    };
}

double PlainLoopSeconds(size_t packets, const std::vector<uint8_t>& packet) {
    Peer peer(Sink(packets * packet.size()));
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(peer.port());
    ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    const int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    const auto start = Clock::now();
    for (size_t i = 0; i < packets; ++i) {
        size_t sent = 0;
        while (sent < packet.size()) {
            const ssize_t n = ::send(fd, packet.data() + sent, packet.size() - sent, MSG_NOSIGNAL);
            if (n <= 0) break;
            sent += static_cast<size_t>(n);
        }
    }
    ::shutdown(fd, SHUT_WR);
    char c;
    ::recv(fd, &c, 1, 0); // the peer closes once it has read everything
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    ::close(fd);
    return seconds;
}

struct BenchSock : vela::TcpSock {
    ~BenchSock() override { StopCallbacks(); }
};

constexpr size_t kWindow = 4 << 20;

// `copy`: through Send(const Bytes&), which copies each packet; otherwise the
// packet is shared.
double TcpSockSeconds(size_t packets, const std::shared_ptr<const engine::Bytes>& packet, bool copy) {
    Peer peer(Sink(packets * packet->size()));
    BenchSock sock;
    std::mutex m;
    std::condition_variable cv;
    bool connected = false, closed = false;
    size_t sent = 0;
    sock.onConnected = [&] {
        std::lock_guard l(m);
        connected = true;
        cv.notify_all();
    };
    sock.onSent = [&](const engine::Bytes&, int32_t n) {
        std::lock_guard l(m);
        sent += static_cast<size_t>(n);
        cv.notify_all();
    };
    sock.onClosed = [&] {
        std::lock_guard l(m);
        closed = true;
        cv.notify_all();
    };
    sock.Connect("127.0.0.1", peer.port());
    {
        std::unique_lock l(m);
        cv.wait(l, [&] { return connected; });
    }
    const auto start = Clock::now();
    // A streaming sender keeps a few packets queued, not the whole transfer.
    for (size_t i = 0; i < packets; ++i) {
        std::unique_lock l(m);
        cv.wait(l, [&] { return i * packet->size() - sent <= kWindow; });
        l.unlock();
        if (copy) sock.Send(*packet);
        else sock.Send(packet);
    }
    {
        std::unique_lock l(m);
        cv.wait(l, [&] { return closed; }); // the peer closes once it has read everything
    }
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Round trips of 64-byte messages for `seconds`, the answers taken on the main
// thread; `fps` 0 runs frames back to back.
double RoundTripsPerSecond(double seconds, int fps) {
    Peer peer([](int fd) {
        uint8_t buf[64];
        for (;;) {
            size_t got = 0;
            while (got < sizeof buf) {
                const ssize_t n = ::recv(fd, buf + got, sizeof buf - got, 0);
                if (n <= 0) return;
                got += static_cast<size_t>(n);
            }
            ::send(fd, buf, sizeof buf, MSG_NOSIGNAL);
        }
    });
    BenchSock sock;
    const engine::Bytes message(64, 'm');
    std::atomic<bool> connected{false};
    size_t pending = 0; // I/O thread: bytes of the answer so far
    long trips = 0;     // main thread
    sock.onConnected = [&] { connected = true; };
    sock.onReceived = [&](const engine::Bytes&, int32_t n) {
        pending += static_cast<size_t>(n);
        while (pending >= 64) {
            pending -= 64;
            engine::MainThreadQueue::Post([&] {
                ++trips;
                sock.Send(message);
            });
        }
    };
    sock.Connect("127.0.0.1", peer.port());
    while (!connected) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    engine::Engine& engine = engine::Engine::Instance();
    sock.Send(message);
    const auto start = Clock::now();
    const auto frame = fps > 0 ? std::chrono::duration<double>(1.0 / fps) : std::chrono::duration<double>(0);
    auto next = start;
    while (Clock::now() - start < std::chrono::duration<double>(seconds)) {
        engine.Tick();
        if (fps > 0) {
            next += std::chrono::duration_cast<Clock::duration>(frame);
            std::this_thread::sleep_until(next);
        }
    }
    const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
    sock.Close();
    return trips / elapsed;
}

} // namespace

int main(int argc, char** argv) {
    size_t megabytes = 512;
    int rounds = 3;
    double seconds = 2;
    CLI::App app("TcpSock against a blocking loop over loopback: throughput, and round trips at frame rate.", "bench_tcp");
    vela::cli::Prepare(app);
    app.add_option("--megabytes", megabytes, "MiB sent per throughput run")->check(vela::cli::Number(1, 65536));
    app.add_option("--rounds", rounds, "rounds; the median is shown")->check(vela::cli::Number(1, 1000));
    app.add_option("--seconds", seconds, "seconds of each round-trip run")->check(CLI::Range(0.1, 3600.0));
    if (auto exit = vela::cli::Parse(app, argc, argv)) return *exit;
    engine::Engine::Instance().UseRealClock();
    const auto packet = std::make_shared<const engine::Bytes>(1 << 20, 0x5a);
    std::vector<double> plain, ours, copied;
    for (int r = 0; r < rounds; ++r) { // interleaved, so both see the same machine
        plain.push_back(PlainLoopSeconds(megabytes, *packet));
        ours.push_back(TcpSockSeconds(megabytes, packet, false));
        copied.push_back(TcpSockSeconds(megabytes, packet, true));
    }
    std::sort(plain.begin(), plain.end());
    std::sort(ours.begin(), ours.end());
    std::sort(copied.begin(), copied.end());
    const double plainMBs = megabytes / plain[plain.size() / 2];
    const double oursMBs = megabytes / ours[ours.size() / 2];
    const double copiedMBs = megabytes / copied[copied.size() / 2];
    std::printf("throughput, %zu MiB in 1 MiB packets, median of %d: blocking loop %.0f MiB/s; TcpSock shared packets %.0f MiB/s "
                "(ratio %.2f), copied packets %.0f MiB/s (ratio %.2f)\n",
                megabytes, rounds, plainMBs, oursMBs, oursMBs / plainMBs, copiedMBs, copiedMBs / plainMBs);
    std::printf("64-byte round trips through the main-thread queue: unpaced %.0f/s, at 60 fps %.1f/s\n",
                RoundTripsPerSecond(seconds, 0), RoundTripsPerSecond(seconds, 60));
    return 0;
}
