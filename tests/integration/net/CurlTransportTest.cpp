// The libcurl transport's behaviour under load and interruption: many
// transfers at once, connection reuse, abort and drop, and streaming into files.
#include "engine/core/Behaviour.h"
#include "engine/core/Engine.h"
#include "engine/core/File.h"
#include "engine/core/GameObject.h"
#include "engine/net/CurlTransport.h"
#include "engine/net/DownloadHandlerFile.h"
#include "engine/net/Network.h"
#include "engine/net/WebRequest.h"
#include "tests/support/DataPattern.h"
#include "tests/support/RealTimeFrames.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestHttpServer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <optional>
#include <set>
#include <thread>

namespace {

using engine::WebRequest;
using engine::WebRequestResult;
using vela::test::TestHttpServer;
using vela::test::Pattern;
using vela::test::TestResponse;
using namespace std::chrono_literals;

// Runs the curl transport against a local HTTP server while the tests pump real frames, and checks
// results, bodies and the number of live transfers. The count comes from a transport reached
// through a static accessor rather than from the fixture, so the exact counts expected below hold
// only if no earlier test left a transfer running.
class CurlTransportTest : public ::testing::Test {
protected:
    // Runs after the test body's own requests are destroyed but before the server member is, so
    // the engine is reset while the server object still exists.
    void TearDown() override { engine::Engine::Instance().Reset(); }
    static size_t Active() { return engine::Network::curlTransport().activeCount(); }

    TestHttpServer server;
};

// Twenty-four quick transfers have to finish while one is held at a gate. Body lengths run from
// 20000 bytes (i = 0) to 43000 (i = 23), so a body delivered to the wrong request shows up at
// once.
TEST_F(CurlTransportTest, ManyTransfersRunAtOnceAndEndIndependently) {
    server.Respond("/slow", TestResponse::Ok("slow").AfterGate("slow"));
    std::vector<WebRequest> fast;
    auto slow = WebRequest::Get(server.Url("/slow"));
    slow.Send();
    for (int i = 0; i < 24; ++i) {
        const std::string path = "/f" + std::to_string(i);
        server.Respond(path, TestResponse::Ok(Pattern(20000 + 1000 * i, i)));
        // The vector grows without a reserve, so requests already sent are relocated while their
        // transfers run; a WebRequest has to stay valid through that.
        fast.push_back(WebRequest::Get(server.Url(path)));
        fast.back().Send();
    }
    // No frame has been pumped yet: a transfer counts as active from Send() on, giving 24 fast
    // ones plus the held one.
    EXPECT_EQ(Active(), 25u);
    // Waits for the fast requests only; the slow one cannot end until its gate is opened further
    // down.
    ASSERT_TRUE(vela::test::RunRealFramesUntil([&] {
        return std::all_of(fast.begin(), fast.end(), [](auto& r) { return r.isDone(); });
    }));
    EXPECT_FALSE(slow.isDone()) << "a held answer holds up no other transfer";
    for (int i = 0; i < 24; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(fast[i].result(), WebRequestResult::Success);
        EXPECT_EQ(fast[i].text(), Pattern(20000 + 1000 * i, i));
        EXPECT_EQ(fast[i].downloadedBytes(), 20000u + 1000u * i);
    }
    server.OpenGate("slow");
    ASSERT_TRUE(vela::test::RunRealFramesUntil([&] { return slow.isDone(); }));
    EXPECT_EQ(slow.text(), "slow");
    EXPECT_EQ(Active(), 0u);
}

TEST_F(CurlTransportTest, SequentialRequestsReuseOneConnection) {
    server.Respond("/a", TestResponse::Ok("a"));
    for (int i = 0; i < 6; ++i) {
        auto request = WebRequest::Get(server.Url("/a"));
        request.Send();
        // Each request must end before the next starts, since overlapping requests could not share
        // one connection in turn.
        ASSERT_TRUE(vela::test::RunRealFramesUntil([&] { return request.isDone(); }));
        ASSERT_EQ(request.result(), WebRequestResult::Success);
    }
    std::set<int> ports;
    // The remote port is the client's end of the connection as the server sees it, so one distinct
    // port over six requests means one connection.
    for (auto& r : server.requests()) ports.insert(r.remotePort);
    EXPECT_EQ(ports.size(), 1u) << "every request after the first went over the kept connection";
}

TEST_F(CurlTransportTest, AbortAndDropEndTransfersAtOnce) {
    server.Respond("/slow", TestResponse::Ok("late").AfterGate("never"));
    auto aborted = WebRequest::Get(server.Url("/slow"));
    aborted.Send();
    {
        // The inner scope exists to destroy this request while its answer is still held back.
        auto dropped = WebRequest::Get(server.Url("/slow"));
        dropped.Send();
        EXPECT_EQ(Active(), 2u);
        // Both requests must have reached the server first, so that the drop and the abort hit
        // transfers already on the wire and not ones still waiting to start.
        ASSERT_TRUE(vela::test::RunRealFramesUntil([&] { return server.RequestCount("/slow") == 2; }));
    }
    EXPECT_EQ(Active(), 1u) << "dropping a running request releases its transfer";
    // No frame runs between the abort and the checks: result, error and active count must all be
    // settled when Abort() returns.
    aborted.Abort();
    EXPECT_TRUE(aborted.isDone());
    EXPECT_EQ(aborted.result(), WebRequestResult::ConnectionError);
    EXPECT_EQ(aborted.responseCode(), 0);
    EXPECT_EQ(aborted.error(), "Request aborted");
    EXPECT_EQ(Active(), 0u);
    aborted.Abort();
    EXPECT_EQ(aborted.error(), "Request aborted") << "a second abort changes nothing";
    server.Stop(); // lets the held answers go
}

// Bodies move on the network thread: a hook there sees every chunk; an abort
// from the main thread in the middle of a body stops its chunks before it
// returns, and requests started meanwhile run on undisturbed.
TEST_F(CurlTransportTest, AbortInTheMiddleOfABodyStopsItsChunksAtOnce) {
    // The throttling keeps the body under way long enough for the abort to land after the second
    // chunk but before the end.
    server.Respond("/big", TestResponse::Ok(Pattern(512 * 1024, 3)).Throttled(256 * 1024));
    server.Respond("/small", TestResponse::Ok("small"));
    auto big = WebRequest::Get(server.Url("/big"));
    // Atomic because the hook writes them on the network thread while the main thread polls them.
    std::atomic<int> chunks{0};
    std::atomic<bool> onMainThread{false};
    const auto mainThread = std::this_thread::get_id();
    auto handler = std::make_unique<engine::DownloadHandlerBuffer>();
    handler->SetChunkHook([&](const uint8_t*, size_t) {
        if (std::this_thread::get_id() == mainThread) onMainThread = true;
        ++chunks;
    });
    big.SetDownloadHandler(std::move(handler));
    big.Send();
    ASSERT_TRUE(vela::test::RunRealFramesUntil([&] { return chunks.load() >= 2; }));
    auto small = WebRequest::Get(server.Url("/small"));
    // Sent before the abort, so that stopping one transfer is tested with another already started.
    small.Send();
    big.Abort();
    // Read only after Abort() has returned: chunks that arrived between the wait and the abort are
    // legitimate and belong in the baseline.
    const int chunksAtAbort = chunks.load();
    EXPECT_TRUE(big.isDone());
    EXPECT_EQ(big.error(), "Request aborted");
    EXPECT_TRUE(big.text().empty());
    ASSERT_TRUE(vela::test::RunRealFramesUntil([&] { return small.isDone(); }));
    // Extra frames give a stray late chunk time to appear, in case the small answer came very
    // quickly.
    vela::test::RunRealFramesFor(std::chrono::milliseconds(50));
    EXPECT_EQ(chunks.load(), chunksAtAbort) << "no chunk after the abort";
    EXPECT_FALSE(onMainThread.load()) << "the body moves on the network thread";
    EXPECT_EQ(small.result(), WebRequestResult::Success) << small.error();
    EXPECT_EQ(small.text(), "small");
    EXPECT_EQ(Active(), 0u);
    server.Stop();
}

// Aborts that race the ends of their transfers (on the network thread and the
// file workers) leave each request either whole or aborted: a file in place
// and success, or no file and "Request aborted".
TEST_F(CurlTransportTest, AbortsRacingTheEndsLeaveEachRequestWholeOrAborted) {
    vela::test::TempDir dir;
    const std::string content = Pattern(8192, 5);
    server.Respond("/r", TestResponse::Ok(content));
    constexpr int kRequests = 48;
    std::vector<WebRequest> requests;
    std::vector<std::string> targets;
    for (int i = 0; i < kRequests; ++i) {
        // Each request gets a directory of its own, so a leftover temporary file can be traced to
        // its request. The test does not create these directories.
        targets.push_back(dir.Sub("out/" + std::to_string(i) + "/f.bin"));
        requests.push_back(WebRequest::Get(server.Url("/r")));
        requests.back().SetDownloadHandler(std::make_unique<engine::DownloadHandlerFile>(targets.back()));
        requests.back().Send();
        if (i % 8 == 0) requests.back().Abort(); // before the network thread has taken it
    }
    // Counts calls of the wait condition. Values 0 to 11 cover all 48 requests, four at a time:
    // request 13 is aborted at 3, request 47 at 11.
    int frame = 0;
    ASSERT_TRUE(vela::test::RunRealFramesUntil([&] {
        // Request i is aborted in frame i / 4: some are running, some have
        // ended where the main thread has not seen them yet, some are done.
        for (int i = 0; i < kRequests; ++i)
            if (i / 4 == frame) requests[i].Abort();
        ++frame;
        // The wait can end before frame 11 if the remaining requests have finished on their own;
        // those are then never aborted and must be whole.
        return std::all_of(requests.begin(), requests.end(), [](auto& r) { return r.isDone(); });
    }));
    for (int i = 0; i < kRequests; ++i) {
        SCOPED_TRACE(i);
        // Which requests win the race varies from run to run, so the outcome is read from the
        // result and the file is checked against it.
        const bool whole = requests[i].result() == WebRequestResult::Success;
        if (whole) {
            EXPECT_EQ(engine::File::ReadAllText(targets[i]), content);
        } else {
            EXPECT_EQ(requests[i].error(), "Request aborted");
            EXPECT_FALSE(engine::File::Exists(targets[i]));
        }
        const std::string d = engine::Path::GetDirectoryName(targets[i]);
        // An aborted request may have ended before its directory was made, hence the check before
        // listing it.
        if (engine::Directory::Exists(d)) {
            EXPECT_EQ(engine::Directory::GetFiles(d).size(), whole ? 1u : 0u) << "no temporary file left";
        }
    }
    EXPECT_EQ(Active(), 0u);
}

TEST_F(CurlTransportTest, FrameTaskResumesAfterTheAnswer) {
    // The delay keeps the answer from arriving before the first look at the log.
    server.Respond("/v", TestResponse::Ok("{\"code\":1000}").After(50ms));
    std::vector<std::string> log;
    auto host = engine::GameObject::Create("Host")->AddComponent<engine::Behaviour>();
    // The lambda captures nothing because the closure is a temporary that dies before the
    // coroutine resumes. The URL is taken by value for the same reason, so it is copied into the
    // coroutine frame; the log outlives the task and can be a reference.
    auto task = host->StartFrameTask([](std::string url, std::vector<std::string>& out) -> engine::FrameTask {
        auto request = WebRequest::Post(url, std::string_view("{}"));
        out.push_back("sent");
        co_await request.Send();
        out.push_back(std::to_string(request.responseCode()) + " " + request.text());
    }(server.Url("/v"), log));
    // The task runs up to its first co_await inside StartFrameTask, so "sent" is there before any
    // frame.
    EXPECT_EQ(log, std::vector<std::string>{"sent"});
    ASSERT_TRUE(vela::test::RunRealFramesUntil([&] { return !task.IsRunning(); }));
    EXPECT_EQ(log, (std::vector<std::string>{"sent", "200 {\"code\":1000}"}));
}

TEST_F(CurlTransportTest, FileHandlerStreamsTheBodyAndLeavesNothingOnFailure) {
    vela::test::TempDir dir;
    const std::string content = Pattern(300 * 1024, 7);
    engine::Directory::CreateDirectory(dir.Sub("www"));
    engine::File::WriteAllBytes(dir.Sub("www/big.bin"), reinterpret_cast<const uint8_t*>(content.data()), content.size());
    server.ServeDirectory("/files", dir.Sub("www"));
    // The connection closes after 100 KiB of the 300 KiB body, so the handler has already received
    // data when the transfer fails.
    server.Respond("/dropped", TestResponse::Ok(content).WithFault(TestResponse::Fault::CloseMidBody, 100 * 1024));
    server.Respond("/missing", TestResponse::Status(404, "error page"));

    // For the cut connection the expected code is 0, although part of the body had arrived: a
    // connection error reports no HTTP status.
    struct Case {
        const char* name;
        std::string path;
        WebRequestResult result;
        int64_t code;
        bool fileWritten;
    } cases[] = {
        {"whole file", "/files/big.bin", WebRequestResult::Success, 200, true},
        {"connection closed mid-body", "/dropped", WebRequestResult::ConnectionError, 0, false},
        {"error page", "/missing", WebRequestResult::ProtocolError, 404, false},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string target = dir.Sub(std::string("out/") + c.name + "/file.bin");
        auto handler = std::make_unique<engine::DownloadHandlerFile>(target);
        // Plain counters suffice here, as they are read only after the request is done, not during
        // the transfer.
        size_t chunks = 0, seen = 0;
        handler->SetChunkHook([&](const uint8_t*, size_t n) {
            ++chunks;
            seen += n;
        });
        auto request = WebRequest::Get(server.Url(c.path));
        request.SetDownloadHandler(std::move(handler));
        request.Send();
        ASSERT_TRUE(vela::test::RunRealFramesUntil([&] { return request.isDone(); }));
        EXPECT_EQ(request.result(), c.result) << request.error();
        EXPECT_EQ(request.responseCode(), c.code);
        EXPECT_EQ(engine::File::Exists(target), c.fileWritten);
        if (c.fileWritten) {
            EXPECT_EQ(engine::File::ReadAllText(target), content);
            EXPECT_GT(chunks, 1u) << "the body came in pieces, each seen by the hook";
            // The sum of the chunk sizes must equal the whole 307200 bytes, so no piece is skipped
            // or passed to the hook twice.
            EXPECT_EQ(seen, content.size());
        }
        auto dirPath = engine::Path::GetDirectoryName(target);
        if (engine::Directory::Exists(dirPath)) {
            EXPECT_EQ(engine::Directory::GetFiles(dirPath).size(), c.fileWritten ? 1u : 0u) << "no temporary file left";
        }
    }
}

} // namespace
