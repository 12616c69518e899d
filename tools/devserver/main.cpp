// devserver: the two outside interfaces of the shell, on loopback, for
// development and tests.
//   POST /ver/update          the version-check service, answering from the offer files
//   GET  /<channel>/<file>    the published resource files under --root
// Every request is logged on one line to stdout. Files are served as a static
// server would for many small requests: TCP_NODELAY, connections kept alive
// for many requests, bodies streamed from the file rather than read whole.
#include "cli/CommandLine.h"
#include "cli/JsonFault.h"
#include "tools/devserver/OfferStore.h"

#include <httplib.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>
#include <fcntl.h>
#include <netdb.h>
#include <pthread.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// As nginx keeps them: connections live long and carry many requests.
constexpr size_t kKeepAliveMaxRequests = 100000;
constexpr time_t kKeepAliveSeconds = 75;
constexpr size_t kStreamChunk = 256 * 1024;

std::mutex g_logMutex;

// The body bytes a streamed answer really sent: fewer than the file's size
// for a range, or when the client went away. The server library streams a
// body and then logs the request on the same worker thread, so the count is
// kept per thread and taken by the log line.
thread_local bool t_streamed = false;
thread_local size_t t_streamedBytes = 0;

void LogLine(const httplib::Request& req, const httplib::Response& res) {
    const size_t size = t_streamed ? t_streamedBytes : res.body.size();
    t_streamed = false;
    t_streamedBytes = 0;
    std::lock_guard lock(g_logMutex);
    std::printf("%s %s %d %zu\n", vela::cli::Printable(req.method).c_str(), vela::cli::Printable(req.path).c_str(), res.status,
                size);
    std::fflush(stdout);
}

// Requests being served: a stop waits for them, not for idle connections.
std::atomic<int> g_inFlight{0};
// Set once a stop signal has come: requests from then on are refused.
std::atomic<bool> g_stopping{false};

// Counts one request as in flight for as long as it lives; a streamed body
// keeps it alive until the response is gone.
class InFlight {
public:
    InFlight() { ++g_inFlight; }
    ~InFlight() { --g_inFlight; }
    InFlight(const InFlight&) = delete;
    InFlight& operator=(const InFlight&) = delete;
};

// True, with a 503 that closes the connection, once the server is stopping.
// Asked after the request counts as in flight, so that a stop either sees the
// request or the request sees the stop.
bool RefusedWhileStopping(httplib::Response& res) {
    if (!g_stopping) return false;
    res.status = 503;
    res.set_header("Connection", "close");
    return true;
}

// Streams a regular file as the response body (at bytesPerSecond when above
// 0); false when it cannot be opened. `busy` lives until the body is sent or dropped.
bool StreamFile(const std::string& path, httplib::Response& res, long bytesPerSecond, std::shared_ptr<InFlight> busy) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return false;
    }
    auto file = std::shared_ptr<int>(new int(fd), [](int* p) {
        ::close(*p);
        delete p;
    });
    t_streamed = true;
    t_streamedBytes = 0;
    res.set_content_provider(
        static_cast<size_t>(st.st_size), "application/octet-stream",
        [file, bytesPerSecond](size_t offset, size_t length, httplib::DataSink& sink) {
            size_t chunk = kStreamChunk;
            if (bytesPerSecond > 0) {
                // A slow link: a tenth of a second's worth every 100 ms.
                chunk = std::max<size_t>(1, static_cast<size_t>(bytesPerSecond / 10));
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
            }
            std::vector<char> buffer(std::min(length, chunk));
            ssize_t n;
            do {
                n = ::pread(*file, buffer.data(), buffer.size(), static_cast<off_t>(offset));
            } while (n < 0 && errno == EINTR);
            if (n <= 0) return false; // the file shrank or broke: the connection is dropped
            if (!sink.write(buffer.data(), static_cast<size_t>(n))) return false;
            t_streamedBytes += static_cast<size_t>(n);
            return true;
        },
        [file, busy](bool) {});
    return true;
}

// Why `host`:`port` cannot be listened on: the server library only says that
// it failed, so the same bind is tried once more to learn the system's reason.
std::string ListenFailure(const std::string& host, int port) {
    addrinfo hints {};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_PASSIVE;
    addrinfo* found = nullptr;
    if (int rc = ::getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found); rc != 0) return ::gai_strerror(rc);
    std::string reason = "the server library refused it";
    for (addrinfo* a = found; a; a = a->ai_next) {
        int fd = ::socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC, a->ai_protocol);
        if (fd < 0) {
            reason = std::strerror(errno);
            continue;
        }
        int yes = 1;
        ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
        if (::bind(fd, a->ai_addr, a->ai_addrlen) != 0 || ::listen(fd, 1) != 0) reason = std::strerror(errno);
        ::close(fd);
    }
    ::freeaddrinfo(found);
    return reason;
}

// Waits for SIGINT or SIGTERM (blocked in every thread, so nothing runs in a
// signal handler), then waits for the requests in flight to be served while new
// ones are refused, and leaves. The server library's own stop is not used: it
// cuts streamed bodies short, and it waits for idle keep-alive connections for
// their whole time-out. A second signal ends the wait at once.
void ServeUntilSignalled(httplib::Server& server, const sigset_t& signals) {
    std::atomic<bool> listening{true};
    std::thread listener([&] {
        server.listen_after_bind();
        listening = false;
    });
    const timespec tick{0, 100 * 1000 * 1000};
    int signal = 0;
    while (listening && signal <= 0) signal = ::sigtimedwait(&signals, nullptr, &tick);
    if (signal > 0) {
        std::printf("devserver: stopping (%s)\n", strsignal(signal));
        g_stopping = true;
        if (int busy = g_inFlight.load(); busy > 0)
            std::printf("devserver: waiting for %d request%s in flight (a second signal stops at once)\n", busy, busy == 1 ? "" : "s");
        std::fflush(stdout);
        bool forced = false;
        while (g_inFlight.load() > 0 && !forced) forced = ::sigtimedwait(&signals, nullptr, &tick) > 0;
        std::printf("devserver: stopped%s\n", forced ? " (forced by a second signal)" : "");
        std::fflush(stdout);
        std::_Exit(vela::cli::kExitOk);
    }
    listener.join();
    std::printf("devserver: stopped\n");
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv) {
    std::string root, offers, host = "127.0.0.1", portFile;
    int port = 0;
    int fileDelayMs = 0;
    long fileRate = 0;
    CLI::App app("The shell's two outside interfaces on loopback, for development and tests:\n"
                 "  POST /ver/update         the version-check service, answering from the offer files\n"
                 "  GET  /<channel>/<file>   the published resource files under --root\n"
                 "Every request is logged on one line to stdout.",
                 "devserver");
    vela::cli::Prepare(app, "exit codes: 0 stopped by SIGINT or SIGTERM (after the requests in flight;\n"
                            "              a second signal stops at once),\n"
                            "            1 cannot listen (the reason is given), 2 a wrong command line");
    app.add_option("--root", root, "published files, served as /<channel>/<file>")
        ->required()
        ->type_name("DIR")
        ->check(CLI::ExistingDirectory);
    app.add_option("--offers", offers, "offer files <channel>.json for POST /ver/update")->type_name("DIR")->default_str("ROOT/_offers");
    app.add_option("--host", host, "address to listen on")->type_name("ADDRESS");
    app.add_option("--port", port, "port to listen on; 0 picks a free one")->check(vela::cli::Number(0, 65535));
    app.add_option("--port-file", portFile, "file that receives the port listened on")->type_name("FILE");
    app.add_option("--file-delay-ms", fileDelayMs, "wait this long before answering each file request (slow networks)")
        ->check(vela::cli::Number(0, 600000));
    app.add_option("--file-rate", fileRate, "send each file at N bytes a second (a slow link; ranges are answered too); 0: at full speed")
        ->check(vela::cli::Number(0, 1000000000));
    if (auto exit = vela::cli::Parse(app, argc, argv)) return *exit;
    if (offers.empty()) offers = root + "/_offers";
    devserver::OfferStore store(offers);

    httplib::Server server;
    server.set_logger(LogLine);
    server.set_tcp_nodelay(true);
    // SO_REUSEADDR only: the library's default adds SO_REUSEPORT, with which a
    // second server on a port in use would share it instead of being refused.
    server.set_socket_options([](int sock) {
        int yes = 1;
        ::setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    });
    server.set_keep_alive_max_count(kKeepAliveMaxRequests);
    server.set_keep_alive_timeout(kKeepAliveSeconds);

    server.Post("/ver/update", [&](const httplib::Request& req, httplib::Response& res) {
        InFlight busy;
        if (RefusedWhileStopping(res)) return;
        nlohmann::json request = nlohmann::json::parse(req.body, nullptr, false);
        if (request.is_discarded() || !request.is_object() || !request.contains("gamechannel_id") ||
            !request["gamechannel_id"].is_string()) {
            res.set_content(R"({"code":1001})", "application/json");
            return;
        }
        const std::string channel = request["gamechannel_id"].get<std::string>();
        devserver::Offer offer;
        try {
            offer = store.Load(channel);
        } catch (const std::exception& e) {
            {
                std::lock_guard lock(g_logMutex);
                std::printf("devserver: damaged offer file %s: %s\n", vela::cli::Printable(store.PathOf(channel)).c_str(),
                            vela::cli::Printable(vela::cli::JsonFault(e.what())).c_str());
                std::fflush(stdout);
            }
            res.status = 500;
            res.set_content(std::string("damaged offer file: ") + e.what(), "text/plain");
            return;
        }
        if (offer.fault.delayMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(offer.fault.delayMs));
        if (offer.fault.status != 0 && offer.fault.status != 200) {
            res.status = offer.fault.status;
            res.set_content(offer.fault.body, "text/plain");
            return;
        }
        nlohmann::json answer = {{"code", 1000}, {"data", {{"force", offer.force}, {"hot", offer.hot}}}};
        res.set_content(answer.dump(), "application/json");
    });

    server.Get(R"(/([^/]+)/([^/]+))", [&](const httplib::Request& req, httplib::Response& res) {
        auto busy = std::make_shared<InFlight>();
        if (RefusedWhileStopping(res)) return;
        std::string channel = req.matches[1], file = req.matches[2];
        // Only plain names: nothing outside the root (or in the offers folder) is ever served.
        if (!devserver::IsPlainName(channel) || !devserver::IsPlainName(file) || channel.front() == '_') {
            res.status = 404;
            return;
        }
        if (fileDelayMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(fileDelayMs));
        if (!StreamFile(root + "/" + channel + "/" + file, res, fileRate, std::move(busy))) res.status = 404;
    });

    int bound = port == 0 ? server.bind_to_any_port(host) : (server.bind_to_port(host, port) ? port : -1);
    if (bound <= 0) {
        std::fprintf(stderr, "devserver: cannot listen on %s:%d: %s\n", vela::cli::Printable(host).c_str(), port,
                     ListenFailure(host, port).c_str());
        return vela::cli::kExitFailed;
    }
    if (!portFile.empty() && !vela::cli::WritePortFile("devserver", portFile, bound)) return vela::cli::kExitFailed;
    // Blocked before the server starts its threads, which inherit the mask.
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    std::printf("devserver: listening on http://%s:%d (root %s)\n", host.c_str(), bound, root.c_str());
    std::fflush(stdout);
    ServeUntilSignalled(server, signals);
    return vela::cli::kExitOk;
}
