#pragma once
// An HTTP server on 127.0.0.1 with an ephemeral port, running on its own
// threads inside the test process, for integration tests of everything that
// talks HTTP. Answers are set per path (any method) and can be delayed, carry
// any status and body, break the connection mid-body or announce more bytes
// than they send, trickle the body out at a set rate, or wait for a gate that the test opens (to hold a transfer
// in flight without depending on timing); a directory can be served as
// static files. Every request is
// recorded before it is answered. The server stops when the object goes.
//
//   vela::test::TestHttpServer server;
//   server.Respond("/a", TestResponse::Status(500, "broken"));
//   auto request = engine::WebRequest::Get(server.Url("/a"));
#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace httplib { class Server; }

namespace vela::test {

struct TestResponse {
    enum class Fault {
        None,
        CloseMidBody, // chunked body; the connection closes after faultAfter bytes
        ShortBody,    // Content-Length of the whole body; only faultAfter bytes are sent
    };

    int status = 200;
    std::string body;
    std::string contentType = "application/octet-stream";
    std::vector<std::pair<std::string, std::string>> headers;
    std::chrono::milliseconds delay{0}; // before the answer starts
    std::string gate;                   // when set, the answer waits until the test opens this gate
    Fault fault = Fault::None;
    size_t faultAfter = 0;
    double bytesPerSecond = 0; // the body trickles out at this rate (0: at once)

    static TestResponse Ok(std::string body = {});
    static TestResponse Status(int status, std::string body = {});
    static TestResponse Redirect(std::string location, int status = 302);
    TestResponse After(std::chrono::milliseconds wait) const;
    TestResponse AfterGate(std::string name) const;
    TestResponse WithHeader(std::string name, std::string value) const;
    TestResponse WithFault(Fault f, size_t after) const;
    TestResponse Throttled(double bytesPerSecond) const;
};

struct TestRequest {
    std::string method;
    std::string path;
    std::multimap<std::string, std::string> headers; // names in lower case
    std::string body;
    int remotePort = 0; // tells connections apart
    std::string Header(const std::string& name) const; // "" when absent
    size_t HeaderCount(const std::string& name) const;
};

class TestHttpServer {
public:
    enum class Scheme { Http, HttpsSelfSigned };

    explicit TestHttpServer(Scheme scheme = Scheme::Http);
    ~TestHttpServer();
    TestHttpServer(const TestHttpServer&) = delete;
    TestHttpServer& operator=(const TestHttpServer&) = delete;

    int port() const { return m_port; }
    // "http://127.0.0.1:<port>" (or https) followed by path.
    std::string Url(const std::string& path) const;

    // The server's self-signed certificate in PEM (a client that trusts it as
    // its only authority can verify this server); "" for plain http.
    std::string CertificatePem() const;

    // Paths without an answer get 404.
    void Respond(const std::string& path, TestResponse response);
    void Handle(const std::string& path, std::function<TestResponse(const TestRequest&)> handler);
    // GET urlPrefix + "/name" serves dir + "/name".
    void ServeDirectory(const std::string& urlPrefix, const std::string& dir);

    // Lets the answers waiting for this gate go (now and from now on).
    void OpenGate(const std::string& name);

    std::vector<TestRequest> requests() const;
    // Answers handed to the connection so far (a held one counts once its gate opened).
    size_t AnswerCount() const;
    size_t RequestCount(const std::string& path) const;

    // Stops accepting, wakes delayed answers and closes kept-alive connections.
    void Stop();

private:
    struct Tls;
    void Answer(const TestRequest& request, const TestResponse& response, void* httplibResponse);
    void Record(const TestRequest& request);
    bool WaitOrStop(std::chrono::milliseconds wait);
    bool WaitForGate(const std::string& name);

    std::unique_ptr<Tls> m_tls;
    std::unique_ptr<httplib::Server> m_server;
    std::string m_scheme;
    int m_port = 0;
    mutable std::mutex m_mutex;
    std::condition_variable m_stopCv; // also signals opened gates
    bool m_stopping = false;
    std::vector<std::string> m_openGates;
    size_t m_answers = 0;
    std::map<std::string, std::function<TestResponse(const TestRequest&)>> m_handlers;
    std::vector<TestRequest> m_requests;
    std::thread m_thread;
};

// A loopback port where nothing listens: connecting is refused (the port
// stays reserved for this process, so no other server takes it).
int ClosedLoopbackPort();

// A loopback port that takes connections (the kernel completes them) and
// never reads or answers: a server that accepts and then says nothing.
class SilentListener {
public:
    SilentListener();
    ~SilentListener();
    SilentListener(const SilentListener&) = delete;
    SilentListener& operator=(const SilentListener&) = delete;
    int port() const { return m_port; }

private:
    int m_fd = -1;
    int m_port = 0;
};

} // namespace vela::test
