/*
 * Serves scripted HTTP or HTTPS answers on loopback from a background thread, with delays, gates,
 * slow links and broken bodies on request. A request is recorded first, then its handler is looked
 * up by path and the resulting response is turned into the library's answer, on a worker thread of
 * the server. One mutex guards the handlers, the recorded requests, the gates, the answer count
 * and the stop flag, and one condition variable wakes whatever waits on a gate, a delay or a
 * throttled body. The end of the code holds two helpers for ports that refuse connections or never
 * answer.
 */
#include "tests/support/TestHttpServer.h"

#include <httplib.h>
#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <algorithm>
#include <arpa/inet.h>
#include <cctype>
#include <dirent.h>
#include <filesystem>
#include <netinet/in.h>
#include <stdexcept>
#include <sys/socket.h>
#include <unistd.h>

namespace vela::test {

namespace {

// The unsigned char parameter matters: tolower is undefined for negative values, which a plain
// char can have.
std::string Lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

// Gives the port of the socket's own end, in host byte order, or -1 for a descriptor that is no IP
// socket.
int LocalPort(int fd) {
    sockaddr_storage addr{};
    socklen_t len = sizeof addr;
    if (::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0) return -1;
    if (addr.ss_family == AF_INET) return ntohs(reinterpret_cast<sockaddr_in*>(&addr)->sin_port);
    if (addr.ss_family == AF_INET6) return ntohs(reinterpret_cast<sockaddr_in6*>(&addr)->sin6_port);
    return -1;
}

// Shuts down the server side of every connection to `port` in this process.
// The server library waits out its keep-alive time on idle connections before
// it can stop; a shut-down socket ends that wait at once.
void ShutDownConnectionsTo(int port) {
    DIR* dir = ::opendir("/proc/self/fd");
    if (!dir) return;
    // The numbers are collected first and the folder closed before any socket is touched. The
    // folder's own descriptor is in the list too, but fails the socket test below.
    std::vector<int> fds;
    while (dirent* e = ::readdir(dir)) {
        if (e->d_name[0] == '.') continue;
        fds.push_back(std::atoi(e->d_name));
    }
    ::closedir(dir);
    for (int fd : fds) {
        int type = 0;
        socklen_t len = sizeof type;
        if (::getsockopt(fd, SOL_SOCKET, SO_TYPE, &type, &len) != 0 || type != SOCK_STREAM) continue;
        sockaddr_storage peer{};
        socklen_t peerLen = sizeof peer;
        // A listening socket is a stream socket as well, but has no peer, so it is passed over
        // here.
        if (::getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &peerLen) != 0) continue; // not connected
        // Both ends of a connection may live in this process. Only the accepted end has the
        // server's port as its local port; the client's end has it as the peer port and is left
        // alone.
        if (LocalPort(fd) == port) ::shutdown(fd, SHUT_RDWR);
    }
}

} // namespace

// A key and a self-signed certificate for 127.0.0.1, made for one server.
struct TestHttpServer::Tls {
    EVP_PKEY* key = nullptr;
    X509* cert = nullptr;

    Tls() {
        key = EVP_EC_gen("P-256");
        cert = X509_new();
        if (!key || !cert) throw std::runtime_error("cannot make a test certificate");
        // The field counts from zero, so 2 means X.509 version 3, which extensions require.
        X509_set_version(cert, 2);
        ASN1_INTEGER_set(X509_get_serialNumber(cert), 1);
        // Valid from a minute ago, so that a certificate used at once is not refused as not yet
        // valid, and for one day.
        X509_gmtime_adj(X509_getm_notBefore(cert), -60);
        X509_gmtime_adj(X509_getm_notAfter(cert), 24 * 3600);
        X509_set_pubkey(cert, key);
        X509_NAME* name = X509_get_subject_name(cert);
        X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("127.0.0.1"), -1, -1, 0);
        // Issuer and subject are the same name, so a client can verify the certificate by trusting
        // it directly.
        X509_set_issuer_name(cert, name);
        // Clients check an IP address against an address entry among the alternative names, not
        // against a DNS name.
        if (X509_EXTENSION* san = X509V3_EXT_conf_nid(nullptr, nullptr, NID_subject_alt_name, "IP:127.0.0.1")) {
            X509_add_ext(cert, san, -1);
            X509_EXTENSION_free(san);
        }
        if (!X509_sign(cert, key, EVP_sha256())) throw std::runtime_error("cannot sign the test certificate");
    }
    ~Tls() {
        X509_free(cert);
        EVP_PKEY_free(key);
    }
};

std::string TestHttpServer::CertificatePem() const {
    if (!m_tls) return {};
    BIO* out = BIO_new(BIO_s_mem());
    if (!out || !PEM_write_bio_X509(out, m_tls->cert)) {
        BIO_free(out);
        throw std::runtime_error("cannot write the test certificate");
    }
    char* data = nullptr;
    const long size = BIO_get_mem_data(out, &data);
    // The data still belongs to the BIO, so it is copied out before the BIO is freed.
    std::string pem(data, static_cast<size_t>(size));
    BIO_free(out);
    return pem;
}

TestResponse TestResponse::Ok(std::string body) { return Status(200, std::move(body)); }

TestResponse TestResponse::Status(int status, std::string body) {
    TestResponse r;
    r.status = status;
    r.body = std::move(body);
    return r;
}

TestResponse TestResponse::Redirect(std::string location, int status) {
    return Status(status, "moved").WithHeader("Location", std::move(location));
}

// Works on a copy, as the other modifiers do, so calls can be chained and one base response can
// serve for several variants.
TestResponse TestResponse::After(std::chrono::milliseconds wait) const {
    TestResponse r = *this;
    r.delay = wait;
    return r;
}

TestResponse TestResponse::AfterGate(std::string name) const {
    TestResponse r = *this;
    r.gate = std::move(name);
    return r;
}

TestResponse TestResponse::WithHeader(std::string name, std::string value) const {
    TestResponse r = *this;
    r.headers.emplace_back(std::move(name), std::move(value));
    return r;
}

TestResponse TestResponse::WithFault(Fault f, size_t after) const {
    TestResponse r = *this;
    r.fault = f;
    r.faultAfter = after;
    return r;
}

TestResponse TestResponse::Throttled(double rate) const {
    TestResponse r = *this;
    r.bytesPerSecond = rate;
    return r;
}

std::string TestRequest::Header(const std::string& name) const {
    // Names were put into the map in lower case when the request was recorded, so the lookup
    // ignores case.
    auto it = headers.find(Lower(name));
    return it == headers.end() ? std::string() : it->second;
}

size_t TestRequest::HeaderCount(const std::string& name) const { return headers.count(Lower(name)); }

TestHttpServer::TestHttpServer(Scheme scheme) {
    if (scheme == Scheme::HttpsSelfSigned) {
        m_tls = std::make_unique<Tls>();
        m_server = std::make_unique<httplib::SSLServer>(m_tls->cert, m_tls->key);
        m_scheme = "https";
    } else {
        m_server = std::make_unique<httplib::Server>();
        m_scheme = "http";
    }
    auto& svr = *m_server;
    // An answer held by a gate or a delay blocks its worker thread, so there must be enough
    // threads for other requests to go on meanwhile.
    svr.new_task_queue = [] { return new httplib::ThreadPool(32); };
    svr.set_keep_alive_max_count(1000);
    svr.set_tcp_nodelay(true); // headers and body go out in separate writes

    auto route = [this](const httplib::Request& req, httplib::Response& res) {
        TestRequest seen;
        seen.method = req.method;
        seen.path = req.path;
        for (auto& [k, v] : req.headers) seen.headers.emplace(Lower(k), v);
        seen.body = req.body;
        seen.remotePort = req.remote_port;
        // Recorded before the answer is made, so a test can see a request arrive while its answer
        // is still held at a gate.
        Record(seen);
        std::function<TestResponse(const TestRequest&)> handler;
        {
            // The handler is copied under the lock and called after it is released. It may thus
            // wait, or call back into methods that take the same mutex, without a deadlock.
            std::lock_guard lock(m_mutex);
            auto it = m_handlers.find(req.path);
            if (it != m_handlers.end()) handler = it->second;
        }
        Answer(seen, handler ? handler(seen) : TestResponse::Status(404, "not found"), &res);
    };
    svr.Get(".*", route);
    svr.Post(".*", route);
    // Files under a mounted folder are answered by the library without passing through route. This
    // hook only records them, so they show among the requests but do not raise the answer count.
    svr.set_file_request_handler([this](const httplib::Request& req, httplib::Response&) {
        TestRequest seen;
        seen.method = req.method;
        seen.path = req.path;
        for (auto& [k, v] : req.headers) seen.headers.emplace(Lower(k), v);
        seen.remotePort = req.remote_port;
        Record(seen);
    });

    // Binding on the caller's thread makes the port known, and a failure throwable, before the
    // accept loop starts in its own thread.
    m_port = svr.bind_to_any_port("127.0.0.1");
    if (m_port <= 0) throw std::runtime_error("the test server cannot bind a loopback port");
    m_thread = std::thread([this] { m_server->listen_after_bind(); });
    // Stopping before the loop runs would be lost, so wait for it.
    for (int i = 0; i < 5000 && !m_server->is_running(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

TestHttpServer::~TestHttpServer() { Stop(); }

std::string TestHttpServer::Url(const std::string& path) const {
    return m_scheme + "://127.0.0.1:" + std::to_string(m_port) + path;
}

void TestHttpServer::Respond(const std::string& path, TestResponse response) {
    Handle(path, [response](const TestRequest&) { return response; });
}

void TestHttpServer::Handle(const std::string& path, std::function<TestResponse(const TestRequest&)> handler) {
    std::lock_guard lock(m_mutex);
    // A later registration for the same path replaces the earlier one and applies from the next
    // request on.
    m_handlers[path] = std::move(handler);
}

void TestHttpServer::ServeDirectory(const std::string& urlPrefix, const std::string& dir) {
    if (!m_server->set_mount_point(urlPrefix, dir)) throw std::runtime_error("cannot serve directory " + dir);
}

std::vector<TestRequest> TestHttpServer::requests() const {
    // The caller gets a copy taken under the lock, since worker threads may add requests at any
    // moment.
    std::lock_guard lock(m_mutex);
    return m_requests;
}

size_t TestHttpServer::RequestCount(const std::string& path) const {
    std::lock_guard lock(m_mutex);
    return static_cast<size_t>(std::count_if(m_requests.begin(), m_requests.end(), [&](auto& r) { return r.path == path; }));
}

size_t TestHttpServer::AnswerCount() const {
    std::lock_guard lock(m_mutex);
    return m_answers;
}

void TestHttpServer::Record(const TestRequest& request) {
    std::lock_guard lock(m_mutex);
    m_requests.push_back(request);
}

bool TestHttpServer::WaitOrStop(std::chrono::milliseconds wait) {
    std::unique_lock lock(m_mutex);
    // wait_for returns the predicate's value, so true here means the full time passed and false
    // that the server is stopping. An opened gate also notifies, but the predicate sends the wait
    // back to sleep.
    return !m_stopCv.wait_for(lock, wait, [this] { return m_stopping; });
}

void TestHttpServer::OpenGate(const std::string& name) {
    {
        std::lock_guard lock(m_mutex);
        // A gate stays open once opened, so it may be opened before the request that waits for it
        // arrives.
        m_openGates.push_back(name);
    }
    m_stopCv.notify_all();
}

bool TestHttpServer::WaitForGate(const std::string& name) {
    std::unique_lock lock(m_mutex);
    m_stopCv.wait(lock, [&] {
        return m_stopping || std::find(m_openGates.begin(), m_openGates.end(), name) != m_openGates.end();
    });
    // Stopping takes precedence, even when the gate was opened too.
    return !m_stopping;
}

// `out` must point to an httplib::Response. The gate comes first and the delay after it, so the
// delay counts from the moment the gate opens. A wait cut short by Stop gives 503 and is not
// counted as an answer.
void TestHttpServer::Answer(const TestRequest& request, const TestResponse& r, void* out) {
    auto& res = *static_cast<httplib::Response*>(out);
    if (!r.gate.empty() && !WaitForGate(r.gate)) {
        res.status = 503;
        return;
    }
    if (r.delay.count() > 0 && !WaitOrStop(r.delay)) {
        res.status = 503;
        return;
    }
    // A whole-file answer to a range request is left to the server, which
    // answers 206 with the range (a status set here would go out with the
    // range's bytes under it).
    if (!(r.status == 200 && !request.Header("Range").empty())) res.status = r.status;
    for (auto& [k, v] : r.headers) res.set_header(k, v);
    switch (r.fault) {
    case TestResponse::Fault::None:
        if (r.bytesPerSecond > 0) {
            // A slow link: a twentieth of a second's worth every 50 ms.
            auto body = std::make_shared<std::string>(r.body);
            // At 100000 bytes per second a step is 5000 bytes. Rates below 20 would round down to
            // 0 and never advance, so at least one byte is sent each time.
            const size_t step = std::max<size_t>(1, static_cast<size_t>(r.bytesPerSecond / 20));
            // The provider runs after this method has returned, so it shares ownership of a copy
            // of the body instead of referring to the response.
            res.set_content_provider(body->size(), r.contentType, [this, body, step](size_t offset, size_t length, httplib::DataSink& sink) {
                if (!WaitOrStop(std::chrono::milliseconds(50))) return false;
                // The remaining length caps the last step, so the write does not run past the end.
                sink.write(body->data() + offset, std::min(step, length));
                return true;
            });
        } else {
            res.set_content(r.body, r.contentType);
        }
        break;
    case TestResponse::Fault::ShortBody: {
        auto body = std::make_shared<std::string>(r.body);
        const size_t sent = std::min(r.faultAfter, r.body.size());
        // The full size is announced but only `sent` bytes follow. With a body of 10 bytes and
        // faultAfter 4, the first call writes 4 and the second, at offset 4, returns false, which
        // drops the connection.
        res.set_content_provider(body->size(), r.contentType, [body, sent](size_t offset, size_t, httplib::DataSink& sink) {
            if (offset >= sent) return false; // the connection closes short of Content-Length
            sink.write(body->data() + offset, sent - offset);
            return true;
        });
        break;
    }
    case TestResponse::Fault::CloseMidBody: {
        auto body = std::make_shared<std::string>(r.body.substr(0, std::min(r.faultAfter, r.body.size())));
        // The flag outlives the single call: the first call writes the whole piece, the second
        // breaks off.
        auto written = std::make_shared<bool>(false);
        res.set_chunked_content_provider(r.contentType, [body, written](size_t, httplib::DataSink& sink) {
            if (*written) return false; // no closing chunk: the body breaks off
            *written = true;
            if (!body->empty()) sink.write(body->data(), body->size());
            return true;
        });
        break;
    }
    }
    std::lock_guard lock(m_mutex);
    // Counts answers that are prepared; the library sends the body after this method returns.
    m_answers++;
}

void TestHttpServer::Stop() {
    {
        std::lock_guard lock(m_mutex);
        // A second call, such as the destructor's after an explicit Stop, finds the thread already
        // joined and does nothing.
        if (m_stopping && !m_thread.joinable()) return;
        // Set under the mutex, so a waiter cannot test the flag, miss the change and then sleep
        // through the notification.
        m_stopping = true;
    }
    // The order matters for a quick end: first the waiting workers are released, then the accept
    // loop is told to stop, then idle connections are cut, and only then is the thread joined.
    m_stopCv.notify_all();
    m_server->stop();
    ShutDownConnectionsTo(m_port);
    if (m_thread.joinable()) m_thread.join();
}

int ClosedLoopbackPort() {
    // Close-on-exec keeps programs that the test starts from inheriting the socket.
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) throw std::runtime_error("socket failed");
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = 0;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        ::close(fd);
        throw std::runtime_error("bind failed");
    }
    // The socket stays bound, never listening, until the process ends: a
    // connection there is refused, and no server of a test running beside
    // this one can take the port meanwhile (a closed port could be).
    return LocalPort(fd);
}

} // namespace vela::test

namespace vela::test {

// The kernel completes handshakes for a listening socket by itself, up to the backlog. As nothing
// ever calls accept, a client connects and then waits for an answer that does not come.
SilentListener::SilentListener() {
    m_fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (m_fd < 0) throw std::runtime_error("socket failed");
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // A constructor that throws gets no destructor call, so the descriptor is closed on this path
    // by hand.
    if (::bind(m_fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(m_fd, 64) != 0) {
        ::close(m_fd);
        throw std::runtime_error("bind or listen failed");
    }
    m_port = LocalPort(m_fd);
}

SilentListener::~SilentListener() { ::close(m_fd); }

} // namespace vela::test
