// devserver: the two outside interfaces of the shell, on loopback, for
// development and tests.
//   POST /ver/update          the version-check service, answering from the offer files
//   GET  /<channel>/<file>    the published resource files under --root
// Every request is logged on one line to stdout. Files are served as a static
// server would for many small requests: TCP_NODELAY, connections kept alive
// for many requests, bodies streamed from the file rather than read whole.
#include "tools/devserver/OfferStore.h"

#include <httplib.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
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
#include <sys/stat.h>
#include <unistd.h>

namespace {

const char* kUsage =
    "usage: devserver --root DIR [--offers DIR] [--host 127.0.0.1] [--port N] [--port-file PATH]\n"
    "  --root DIR      published files, served as /<channel>/<file>\n"
    "  --offers DIR    offer files <channel>.json for POST /ver/update (default: DIR/_offers)\n"
    "  --port N        0 (default) picks a free port; --port-file receives the port chosen\n"
    "  --file-delay-ms N  wait N ms before answering each file request (to try slow networks)\n"
    "  --file-rate N      send each file at N bytes a second (a slow link; ranges are answered too)\n";

// As nginx keeps them: connections live long and carry many requests.
constexpr size_t kKeepAliveMaxRequests = 100000;
constexpr time_t kKeepAliveSeconds = 75;
constexpr size_t kStreamChunk = 256 * 1024;

std::mutex g_logMutex;
httplib::Server* g_server = nullptr;

void LogLine(const httplib::Request& req, const httplib::Response& res) {
    std::lock_guard lock(g_logMutex);
    // A streamed body is not in res.body: its length is.
    size_t size = res.body.empty() ? res.content_length_ : res.body.size();
    std::printf("%s %s %d %zu\n", req.method.c_str(), req.path.c_str(), res.status, size);
    std::fflush(stdout);
}

// Streams a regular file as the response body (at bytesPerSecond when above
// 0); false when it cannot be opened.
bool StreamFile(const std::string& path, httplib::Response& res, long bytesPerSecond) {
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
            return sink.write(buffer.data(), static_cast<size_t>(n));
        },
        [file](bool) {});
    return true;
}

void OnSignal(int) {
    if (g_server) g_server->stop();
}

} // namespace

int main(int argc, char** argv) {
    std::string root, offers, host = "127.0.0.1", portFile;
    int port = 0;
    int fileDelayMs = 0;
    long fileRate = 0;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--help" || a == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        }
        auto value = [&]() -> std::string {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "devserver: %s needs a value\n%s", a.c_str(), kUsage);
                std::exit(2);
            }
            return argv[++i];
        };
        if (a == "--root") root = value();
        else if (a == "--offers") offers = value();
        else if (a == "--host") host = value();
        else if (a == "--port") port = std::atoi(value().c_str());
        else if (a == "--port-file") portFile = value();
        else if (a == "--file-delay-ms") fileDelayMs = std::atoi(value().c_str());
        else if (a == "--file-rate") fileRate = std::atol(value().c_str());
        else {
            std::fprintf(stderr, "devserver: unknown argument %s\n%s", a.c_str(), kUsage);
            return 2;
        }
    }
    if (root.empty()) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    if (offers.empty()) offers = root + "/_offers";
    devserver::OfferStore store(offers);

    httplib::Server server;
    g_server = &server;
    server.set_logger(LogLine);
    server.set_tcp_nodelay(true);
    server.set_keep_alive_max_count(kKeepAliveMaxRequests);
    server.set_keep_alive_timeout(kKeepAliveSeconds);

    server.Post("/ver/update", [&](const httplib::Request& req, httplib::Response& res) {
        nlohmann::json request = nlohmann::json::parse(req.body, nullptr, false);
        if (request.is_discarded() || !request.is_object() || !request.contains("gamechannel_id") ||
            !request["gamechannel_id"].is_string()) {
            res.set_content(R"({"code":1001})", "application/json");
            return;
        }
        devserver::Offer offer;
        try {
            offer = store.Load(request["gamechannel_id"].get<std::string>());
        } catch (const std::exception& e) {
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
        std::string channel = req.matches[1], file = req.matches[2];
        // Only plain names: nothing outside the root (or in the offers folder) is ever served.
        if (!devserver::IsPlainName(channel) || !devserver::IsPlainName(file) || channel.front() == '_') {
            res.status = 404;
            return;
        }
        if (fileDelayMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(fileDelayMs));
        if (!StreamFile(root + "/" + channel + "/" + file, res, fileRate)) res.status = 404;
    });

    int bound = port == 0 ? server.bind_to_any_port(host) : (server.bind_to_port(host, port) ? port : -1);
    if (bound <= 0) {
        std::fprintf(stderr, "devserver: cannot listen on %s:%d\n", host.c_str(), port);
        return 1;
    }
    if (!portFile.empty()) {
        std::ofstream(portFile + ".tmp") << bound << "\n";
        std::rename((portFile + ".tmp").c_str(), portFile.c_str());
    }
    std::signal(SIGINT, OnSignal);
    std::signal(SIGTERM, OnSignal);
    std::printf("devserver: listening on http://%s:%d (root %s)\n", host.c_str(), bound, root.c_str());
    std::fflush(stdout);
    server.listen_after_bind();
    return 0;
}
