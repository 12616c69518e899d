// TcpSock against real loopback peers: the callbacks, their threads and every
// byte exactly once.
#include "framework/net/TcpSock.h"

#include "engine/net/IoService.h"
#include "framework/assets/IntegrityUtility.h"
#include "tests/support/LoopbackPeer.h"
#include "tests/support/TestHttpServer.h"

#include <gtest/gtest.h>

#include <asio/io_context.hpp>
#include <asio/post.hpp>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <numeric>
#include <thread>

namespace vela {
namespace {

using test::LoopbackPeer;

// Records every callback, from whichever thread it comes.
class RecordingSock : public TcpSock {
public:
    // The handlers are set before a test can call Connect, so no early callback is missed. Each
    // one changes the records under the mutex and then wakes the waiters.
    RecordingSock() {
        onConnected = [this] { Note("connected"); };
        onSent = [this](const engine::Bytes& packet, int32_t count) {
            std::lock_guard lock(m_mutex);
            sentSteps.push_back(count);
            sentPacketSizes.push_back(packet.size());
            m_changed.notify_all();
        };
        // The array's size and the reported count are recorded separately, so that a test can
        // check that they agree for each callback.
        onReceived = [this](const engine::Bytes& bytes, int32_t count) {
            std::lock_guard lock(m_mutex);
            receivedArraySizes.push_back(bytes.size());
            receivedCounts.push_back(count);
            received.insert(received.end(), bytes.begin(), bytes.end());
            onIoThread = onIoThread && engine::IoService::IsIoThread();
            m_changed.notify_all();
        };
        onDisconnected = [this] { Note("disconnected"); };
        onClosed = [this] { Note("closed"); };
        onSocketError = [this](std::error_code ec) {
            {
                // The inner scope releases the mutex before Note takes it again; it is not
                // recursive, so holding it would deadlock. Storing the error before noting the
                // event also means that a test woken by "socket-error" finds the error already
                // there.
                std::lock_guard lock(m_mutex);
                socketError = ec;
            }
            Note("socket-error");
        };
        onException = [this](const std::exception& e) {
            {
                std::lock_guard lock(m_mutex);
                // Copies the text, because the exception is only lent to the handler for the
                // length of the call.
                exceptionText = e.what();
            }
            Note("exception");
        };
    }
    // Callbacks have to stop here and not in the base destructor: by the time that runs, the mutex
    // and the vectors that the handlers write to are already destroyed.
    ~RecordingSock() override { StopCallbacks(); }

    void Note(const std::string& event) {
        std::lock_guard lock(m_mutex);
        events.push_back(event);
        onIoThread = onIoThread && engine::IoService::IsIoThread();
        m_changed.notify_all();
    }

    // Waits until `pred` holds (checked under the lock) or 20 s pass.
    template <class Pred>
    bool WaitFor(Pred pred, double seconds = 20) {
        std::unique_lock lock(m_mutex);
        // The predicate runs with the mutex held, so it must read the fields directly; calling
        // Events or ReceivedSize inside it would lock the mutex twice. On a timeout the result is
        // the predicate's last value.
        return m_changed.wait_for(lock, std::chrono::duration<double>(seconds), [&] { return pred(); });
    }
    bool WaitForEvent(const std::string& event) {
        // Searches the whole history, so an event that came before the call is found at once and
        // cannot be missed.
        return WaitFor([&] { return std::find(events.begin(), events.end(), event) != events.end(); });
    }
    std::vector<std::string> Events() {
        std::lock_guard lock(m_mutex);
        return events;
    }
    size_t ReceivedSize() {
        std::lock_guard lock(m_mutex);
        return received.size();
    }

    // Guards the records below. It is public so that a test can hold it while it checks several
    // fields together.
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<std::string> events;
    std::vector<int32_t> sentSteps;
    std::vector<size_t> sentPacketSizes;
    std::vector<size_t> receivedArraySizes;
    std::vector<int32_t> receivedCounts;
    engine::Bytes received;
    std::error_code socketError;
    std::string exceptionText;
    // Starts true and is only ever combined with "and", so a single noted callback on another
    // thread leaves it false for good.
    bool onIoThread = true;
};

// Holds the engine's I/O thread inside a handler until Release (or the end
// of the scope), so that a test can line calls up before any completion of
// theirs runs.
class IoThreadHold {
public:
    IoThreadHold() {
        std::promise<void> running;
        std::future<void> isRunning = running.get_future();
        asio::post(engine::IoService::Context(), [running = std::move(running), release = m_release.get_future()]() mutable {
            running.set_value();
            release.wait();
        });
        isRunning.wait();
    }
    ~IoThreadHold() { Release(); }
    void Release() {
        if (m_released) return;
        m_released = true;
        m_release.set_value();
    }

private:
    std::promise<void> m_release;
    bool m_released = false;
};

engine::Bytes Pattern(size_t size, uint8_t seed) {
    engine::Bytes b(size);
    // A xorshift generator: the same size and seed give the same bytes, and other seeds give other
    // streams. The state must not be zero, or it would stay zero; the start value plus a seed of
    // at most 255 neither wraps nor reaches it. Because the stream does not repeat in short
    // cycles, lost, doubled or swapped blocks show up in a comparison.
    uint32_t x = 2463534242u + seed;
    for (auto& v : b) {
        x ^= x << 13, x ^= x >> 17, x ^= x << 5;
        v = static_cast<uint8_t>(x);
    }
    return b;
}

// Reduces a large buffer to one number, so megabytes can be compared without a failure printing
// their content.
int64_t Crc(const engine::Bytes& b) { return IntegrityUtility::CalcCrc32(b); }

TEST(TcpSock, ConnectsExchangesAndCallsBackOnTheIoThread) {
    for (auto family : {LoopbackPeer::Family::IPv4, LoopbackPeer::Family::IPv6}) {
        SCOPED_TRACE(family == LoopbackPeer::Family::IPv4 ? "127.0.0.1" : "::1");
        LoopbackPeer peer(family);
        RecordingSock sock;
        // Connect returns the socket itself so that calls can be chained; comparing addresses
        // rules out a copy.
        EXPECT_EQ(&sock.Connect(peer.host(), peer.port()), &sock);
        ASSERT_TRUE(peer.Accept());
        ASSERT_TRUE(sock.WaitForEvent("connected"));

        sock.Send(engine::Bytes{'h', 'e', 'l', 'l', 'o'});
        EXPECT_EQ(peer.ReadExactly(5), (std::vector<uint8_t>{'h', 'e', 'l', 'l', 'o'}));
        // The peer can have read the bytes before onSent has run, so the record is awaited before
        // it is checked.
        ASSERT_TRUE(sock.WaitFor([&] { return !sock.sentSteps.empty(); }));

        const engine::Bytes hundred = Pattern(100, 1);
        peer.WriteAll(hundred);
        // TCP may deliver the 100 bytes in several pieces, so the wait is for the total and not
        // for one callback.
        ASSERT_TRUE(sock.WaitFor([&] { return sock.received.size() == 100; }));
        std::lock_guard lock(sock.m_mutex);
        EXPECT_EQ(sock.received, hundred);
        // Exactly the bytes that came, never the whole 65,536-byte buffer.
        for (size_t i = 0; i < sock.receivedArraySizes.size(); ++i) EXPECT_EQ(sock.receivedArraySizes[i], static_cast<size_t>(sock.receivedCounts[i]));
        EXPECT_EQ(sock.sentSteps, std::vector<int32_t>{5});
        EXPECT_TRUE(sock.onIoThread);
        EXPECT_TRUE(sock.exceptionText.empty()) << sock.exceptionText;
    }
}

TEST(TcpSock, PeerCloseEndsInOnClosedAndNoMoreData) {
    LoopbackPeer peer;
    RecordingSock sock;
    sock.Connect(peer.host(), peer.port());
    ASSERT_TRUE(peer.Accept());
    ASSERT_TRUE(sock.WaitForEvent("connected"));
    peer.WriteAll(Pattern(10, 2));
    peer.Close();
    ASSERT_TRUE(sock.WaitForEvent("closed"));
    std::this_thread::sleep_for(std::chrono::milliseconds(50)); // room for a wrong late callback
    // Received data is not noted as an event, so these two are the complete list: a close by the
    // peer must not also report "disconnected" or an error. The ten bytes written before the close
    // still have to arrive.
    EXPECT_EQ(sock.Events(), (std::vector<std::string>{"connected", "closed"}));
    EXPECT_EQ(sock.ReceivedSize(), 10u);
}

TEST(TcpSock, FailuresToConnectGoToOnExceptionOnly) {
    struct Case {
        const char* name;
        std::string host;
        uint16_t port;
    };
    // A label longer than 63 characters fails in the resolver itself, with no
    // query sent anywhere.
    const std::vector<Case> cases = {
        {"unresolvable name", std::string(70, 'a') + ".test", 80},
        {"refused", "127.0.0.1", static_cast<uint16_t>(test::ClosedLoopbackPort())},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingSock sock;
        sock.Connect(c.host, c.port);
        ASSERT_TRUE(sock.WaitForEvent("exception"));
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        // The exact list shows that a failed connect reports once, with neither "connected" nor
        // "socket-error" beside it.
        EXPECT_EQ(sock.Events(), std::vector<std::string>{"exception"});
    }
}

TEST(TcpSock, PeerResetMidTransferIsASocketError) {
    LoopbackPeer peer;
    RecordingSock sock;
    sock.Connect(peer.host(), peer.port());
    ASSERT_TRUE(peer.Accept());
    ASSERT_TRUE(sock.WaitForEvent("connected"));
    // Unread data in the peer makes its close a reset.
    sock.Send(Pattern(1000, 3));
    // Gives the 1000 bytes time to reach the peer, which never reads them, before it closes.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    peer.Reset();
    ASSERT_TRUE(sock.WaitForEvent("socket-error"));
    std::lock_guard lock(sock.m_mutex);
    EXPECT_EQ(sock.socketError.value(), ECONNRESET);
}

TEST(TcpSock, ASendTheKernelTakesInStepsReportsEachStepAndSendsEveryByteOnce) {
    // A small window on a slow reader makes the kernel take the packet in parts.
    LoopbackPeer peer(LoopbackPeer::Family::IPv4, 4096);
    RecordingSock sock;
    sock.Connect(peer.host(), peer.port());
    ASSERT_TRUE(peer.Accept());
    ASSERT_TRUE(sock.WaitForEvent("connected"));
    // 8 << 20 is 8,388,608 bytes, far more than the 4096 asked for on the peer's side.
    const engine::Bytes packet = Pattern(8 << 20, 4);
    sock.Send(packet);
    // The peer does not read yet, so the buffers fill up and the write has to stop partway.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const engine::Bytes got = peer.ReadExactly(packet.size());
    // The last step may be reported after the peer has read the last byte, hence the wait. The sum
    // starts from a size_t so that it is not added up in the 32-bit type of the steps.
    ASSERT_TRUE(sock.WaitFor([&] {
        return std::accumulate(sock.sentSteps.begin(), sock.sentSteps.end(), size_t{0}) == packet.size();
    }));
    EXPECT_EQ(Crc(got), Crc(packet));
    EXPECT_EQ(got.size(), packet.size());
    std::lock_guard lock(sock.m_mutex);
    EXPECT_GT(sock.sentSteps.size(), 1u);
    for (size_t i = 0; i < sock.sentSteps.size(); ++i) {
        EXPECT_GT(sock.sentSteps[i], 0);
        // Each step is reported with the whole packet; only the count tells how much of it was
        // taken in that step.
        EXPECT_EQ(sock.sentPacketSizes[i], packet.size());
    }
}

TEST(TcpSock, OverlappingSendsArriveWholeAndInOrder) {
    LoopbackPeer peer(LoopbackPeer::Family::IPv4, 4096);
    RecordingSock sock;
    sock.Connect(peer.host(), peer.port());
    ASSERT_TRUE(peer.Accept());
    ASSERT_TRUE(sock.WaitForEvent("connected"));
    // Each packet is big enough to need several writes; two threads send at once.
    engine::Bytes expectedA, expectedB;
    std::vector<engine::Bytes> packetsA, packetsB;
    // The byte value identifies a packet: the low bits are its number and the top bit its sender.
    // Packet 3 consists of 0x03 from the first sender and of 0x83 from the second.
    for (uint8_t i = 0; i < 8; ++i) {
        packetsA.push_back(engine::Bytes(256 * 1024, static_cast<uint8_t>(i)));
        packetsB.push_back(engine::Bytes(256 * 1024, static_cast<uint8_t>(0x80 | i)));
    }
    std::thread other([&] {
        for (auto& p : packetsB) sock.Send(p);
    });
    for (auto& p : packetsA) sock.Send(p);
    // Both senders finish before the peer reads anything, so the test also needs Send to return
    // without waiting for the peer to take the data.
    other.join();
    const engine::Bytes got = peer.ReadExactly(16 * 256 * 1024);
    // Must be an assertion that ends the test, because the loop below indexes the full 4,194,304
    // bytes.
    ASSERT_EQ(got.size(), 16u * 256 * 1024);
    // Every packet is one unbroken run of its byte, and each sender's packets
    // keep their order.
    std::vector<uint8_t> runs;
    for (size_t at = 0; at < got.size(); at += 256 * 1024) {
        const uint8_t v = got[at];
        for (size_t k = at; k < at + 256 * 1024; ++k) ASSERT_EQ(got[k], v) << "packet starting at " << at << " is interleaved";
        runs.push_back(v);
    }
    std::vector<uint8_t> a, b;
    // Splits the runs by sender and keeps their order: 0x00, 0x80, 0x01 gives a = 0, 1 and b =
    // 0x80. How the two senders' packets mix is left open; only the order within each is checked.
    for (uint8_t v : runs) (v & 0x80 ? b : a).push_back(v);
    EXPECT_EQ(a, (std::vector<uint8_t>{0, 1, 2, 3, 4, 5, 6, 7}));
    EXPECT_EQ(b, (std::vector<uint8_t>{0x80, 0x81, 0x82, 0x83, 0x84, 0x85, 0x86, 0x87}));
}

TEST(TcpSock, SendsFromOnConnectedAndBeforeItGoOutOnce) {
    LoopbackPeer peer;
    RecordingSock sock;
    const engine::Bytes early = Pattern(1000, 9), fromCallback = Pattern(1000, 10);
    // Replaces the recorder's own handler, so "connected" is not noted in this test and cannot be
    // waited for.
    sock.onConnected = [&] { sock.Send(fromCallback); };
    sock.Connect(peer.host(), peer.port());
    sock.Send(early); // while connecting
    ASSERT_TRUE(peer.Accept());
    // Which of the two goes first depends on whether the connection was up
    // before the early send; each goes out once, whole.
    engine::Bytes earlyFirst = early, callbackFirst = fromCallback;
    earlyFirst.insert(earlyFirst.end(), fromCallback.begin(), fromCallback.end());
    callbackFirst.insert(callbackFirst.end(), early.begin(), early.end());
    const engine::Bytes got = peer.ReadExactly(earlyFirst.size());
    EXPECT_TRUE(got == earlyFirst || got == callbackFirst);
    // Closing gives the peer an end to read up to. The 2000 expected bytes are already consumed,
    // so whatever is left would be a repeated packet.
    sock.Close();
    EXPECT_TRUE(peer.ReadToEnd(5).empty()) << "a packet went out twice";
}

TEST(TcpSock, ASenderThatWaitsForEachStepNeverStalls) {
    // Sends made from onSent's thread race the completion that reported them.
    LoopbackPeer peer;
    RecordingSock sock;
    sock.Connect(peer.host(), peer.port());
    ASSERT_TRUE(peer.Accept());
    ASSERT_TRUE(sock.WaitForEvent("connected"));
    // One shared buffer serves all 400 sends, which together make 104,857,600 bytes, so the packet
    // need not be built anew for each.
    const auto packet = std::make_shared<const engine::Bytes>(Pattern(256 * 1024, 8));
    const size_t packets = 400;
    // The peer must be drained on its own thread while the loop sends; otherwise the buffers would
    // fill, the steps would stop coming and the loop would wait in vain.
    std::thread reader([&] { EXPECT_EQ(peer.ReadExactly(packets * packet->size(), 60).size(), packets * packet->size()); });
    for (size_t i = 0; i < packets; ++i) {
        ASSERT_TRUE(sock.WaitFor([&] {
            const size_t sent = std::accumulate(sock.sentSteps.begin(), sock.sentSteps.end(), size_t{0});
            // Lets the next send go once at most two packets are unconfirmed. At i = 3 with one
            // packet confirmed, 786,432 - 262,144 = 524,288 is just the limit, so it goes; with
            // none confirmed it waits. The difference cannot wrap, as no more than i packets were
            // sent. A lost completion would show up as a timeout here.
            return i * packet->size() - sent <= 2 * packet->size();
        })) << "stalled at packet " << i;
        sock.Send(packet);
    }
    reader.join();
}

TEST(TcpSock, HundredMegabytesEachWayKeepTheirChecksum) {
    LoopbackPeer peer;
    RecordingSock sock;
    sock.Connect(peer.host(), peer.port());
    ASSERT_TRUE(peer.Accept());
    ASSERT_TRUE(sock.WaitForEvent("connected"));
    const engine::Bytes up = Pattern(100 << 20, 5);
    const engine::Bytes down = Pattern(100 << 20, 6);
    // The peer writes on its own thread while this one sends and reads, so both directions are
    // busy at once and neither has to wait for the other to finish.
    std::thread peerSide([&] { peer.WriteAll(down); });
    sock.Send(up);
    const engine::Bytes gotUp = peer.ReadExactly(up.size(), 120);
    peerSide.join();
    ASSERT_TRUE(sock.WaitFor([&] { return sock.received.size() >= down.size(); }, 120));
    EXPECT_EQ(gotUp.size(), up.size());
    EXPECT_EQ(Crc(gotUp), Crc(up));
    std::lock_guard lock(sock.m_mutex);
    // The wait accepts more than the expected size, so this exact check is what catches surplus
    // bytes.
    EXPECT_EQ(sock.received.size(), down.size());
    EXPECT_EQ(Crc(sock.received), Crc(down));
}

TEST(TcpSock, DisconnectAndCloseEachReportOnceAndStopTheReceive) {
    for (bool viaDisconnect : {true, false}) {
        SCOPED_TRACE(viaDisconnect ? "Disconnect" : "Close");
        LoopbackPeer peer;
        RecordingSock sock;
        sock.Connect(peer.host(), peer.port());
        ASSERT_TRUE(peer.Accept());
        ASSERT_TRUE(sock.WaitForEvent("connected"));
        if (viaDisconnect) sock.Disconnect();
        else sock.Close();
        ASSERT_TRUE(sock.WaitForEvent(viaDisconnect ? "disconnected" : "closed"));
        // The peer sees the end; our aborted receive is no error.
        EXPECT_TRUE(peer.ReadToEnd(5).empty());
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        // Only the event of the call that was made may appear: Disconnect must not also report
        // "closed", nor Close "disconnected".
        EXPECT_EQ(sock.Events(), (std::vector<std::string>{"connected", viaDisconnect ? "disconnected" : "closed"}));
    }
}

TEST(TcpSock, CloseOfASocketThatNeverConnectedThrowsToTheCaller) {
    RecordingSock sock;
    // The error comes straight out of the call and not through onException, so the event list
    // stays empty.
    EXPECT_THROW(sock.Close(), std::system_error);
    EXPECT_TRUE(sock.Events().empty());
}

TEST(TcpSock, DestroyedWithAReceiveOutstandingRunsNoCallback) {
    LoopbackPeer peer;
    std::atomic<int> callbacks{0};
    {
        struct Counting : TcpSock {
            explicit Counting(std::atomic<int>& n) {
                onReceived = [&n](const engine::Bytes&, int32_t) { ++n; };
                onSocketError = [&n](std::error_code) { ++n; };
                onClosed = [&n] { ++n; };
                onException = [&n](const std::exception&) { ++n; };
            }
        };
        std::atomic<bool> connected{false};
        auto sock = TcpSock::Make<Counting>(callbacks);
        sock->onConnected = [&connected] { connected = true; };
        sock->Connect(peer.host(), peer.port());
        ASSERT_TRUE(peer.Accept());
        for (int i = 0; i < 2000 && !connected; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        ASSERT_TRUE(connected);
    } // destroyed while its receive waits
    peer.WriteAll(Pattern(1000, 7));
    peer.Close();
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(callbacks.load(), 0);
}

// Disconnect and Close are asked for the connection of their moment: when a
// Connect comes before the I/O thread gets to them, the new connection lives
// on and hears nothing of the old one's end.
TEST(TcpSock, TheEndOfAConnectionNeverReachesTheNextOne) {
    for (bool viaDisconnect : {true, false}) {
        SCOPED_TRACE(viaDisconnect ? "Disconnect" : "Close");
        LoopbackPeer first, second;
        RecordingSock sock;
        sock.Connect(first.host(), first.port());
        ASSERT_TRUE(first.Accept());
        ASSERT_TRUE(sock.WaitForEvent("connected"));
        {
            IoThreadHold hold;
            if (viaDisconnect) sock.Disconnect();
            else sock.Close();
            sock.Connect(second.host(), second.port());
        }
        ASSERT_TRUE(second.Accept());
        second.WriteAll(Pattern(100, 11));
        ASSERT_TRUE(sock.WaitFor([&] { return sock.received.size() == 100; })) << "the new connection was closed";
        sock.Send(Pattern(10, 12));
        EXPECT_EQ(second.ReadExactly(10), Pattern(10, 12));
        EXPECT_TRUE(first.ReadToEnd(5).empty());
        EXPECT_EQ(sock.Events(), (std::vector<std::string>{"connected", "connected"}));
    }
}

// A failure met inside Connect or Send, and the end that Close reports, come
// on the I/O thread like every other callback.
TEST(TcpSock, CallbacksOfCallsThatEndAtOnceComeFromTheIoThread) {
    struct Case {
        const char* name;
        std::function<void(RecordingSock&, LoopbackPeer&)> act;
        const char* event;
    };
    const Case cases[] = {
        {"Connect to a name that does not resolve", [](RecordingSock& s, LoopbackPeer&) { s.Connect(std::string(70, 'a') + ".test", 80); },
         "exception"},
        {"Send of no packet", [](RecordingSock& s, LoopbackPeer&) { s.Send(std::shared_ptr<const engine::Bytes>()); }, "exception"},
        {"Close", [](RecordingSock& s, LoopbackPeer& peer) {
             s.Connect(peer.host(), peer.port());
             ASSERT_TRUE(peer.Accept());
             ASSERT_TRUE(s.WaitForEvent("connected"));
             s.Close();
         },
         "closed"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LoopbackPeer peer;
        RecordingSock sock;
        c.act(sock, peer);
        ASSERT_TRUE(sock.WaitForEvent(c.event));
        std::lock_guard lock(sock.m_mutex);
        EXPECT_TRUE(sock.onIoThread);
    }
}

// A connection whose peer does not take what it sends: past the send queue's
// bound the connection ends with an error that says so, instead of the queue
// growing.
TEST(TcpSock, ASendOverTheQueuesBoundEndsTheConnection) {
    LoopbackPeer peer;
    RecordingSock sock;
    sock.SetSendQueueLimit(1000);
    sock.Connect(peer.host(), peer.port());
    ASSERT_TRUE(peer.Accept());
    ASSERT_TRUE(sock.WaitForEvent("connected"));
    {
        // No send completes while the I/O thread is held, so both count as unsent.
        IoThreadHold hold;
        sock.Send(Pattern(600, 13));
        sock.Send(Pattern(600, 14));
    }
    ASSERT_TRUE(sock.WaitForEvent("exception"));
    EXPECT_LE(peer.ReadToEnd(5).size(), 600u) << "the packet over the bound went out";
    std::lock_guard lock(sock.m_mutex);
    EXPECT_NE(sock.exceptionText.find("bound of 1000 bytes; the connection is closed"), std::string::npos) << sock.exceptionText;
    EXPECT_EQ(sock.events, (std::vector<std::string>{"connected", "exception"}));
}

// A receiver that pauses after every receive gets nothing until it resumes,
// and still gets every byte once, in order.
TEST(TcpSock, APausedReceiveReadsOnlyAfterItIsResumed) {
    LoopbackPeer peer;
    RecordingSock sock;
    int calls = 0;
    sock.onReceived = [&](const engine::Bytes& bytes, int32_t) {
        sock.PauseReceive();
        std::lock_guard lock(sock.m_mutex);
        ++calls;
        sock.received.insert(sock.received.end(), bytes.begin(), bytes.end());
        sock.m_changed.notify_all();
    };
    sock.Connect(peer.host(), peer.port());
    ASSERT_TRUE(peer.Accept());
    ASSERT_TRUE(sock.WaitForEvent("connected"));
    const engine::Bytes down = Pattern(4 << 20, 15);
    std::thread writer([&] { peer.WriteAll(down); });
    for (int resumes = 0; sock.ReceivedSize() < down.size(); ++resumes) {
        ASSERT_TRUE(sock.WaitFor([&] { return calls > resumes; }));
        {
            std::lock_guard lock(sock.m_mutex);
            ASSERT_EQ(calls, resumes + 1) << "a receive ran while paused";
        }
        sock.ResumeReceive();
    }
    writer.join();
    std::lock_guard lock(sock.m_mutex);
    EXPECT_EQ(Crc(sock.received), Crc(down));
}

// A connection owned through its handle, whose callback works on its own
// members and which never calls StopCallbacks, dropped on the main thread
// while that callback runs (run under AddressSanitizer and ThreadSanitizer):
// the drop waits for the callback, and no member goes while it runs.
TEST(TcpSock, AConnectionDroppedByItsHandleWhileItsCallbackRunsWaitsForIt) {
    class Collecting : public TcpSock {
    public:
        Collecting(std::promise<void>& inside, std::shared_future<void> dropping) {
            onReceived = [this, &inside, dropping](const engine::Bytes& bytes, int32_t count) {
                if (m_first) {
                    m_first = false;
                    inside.set_value();
                    dropping.wait();
                }
                // Long enough that the members would go meanwhile if nothing held them.
                for (int i = 0; i < 2000; ++i) {
                    m_text.assign(bytes.begin(), bytes.begin() + count);
                    std::this_thread::yield();
                }
            };
        }

    private:
        bool m_first = true;
        std::string m_text;
    };
    LoopbackPeer peer;
    std::promise<void> inside, dropping;
    auto sock = TcpSock::Make<Collecting>(inside, dropping.get_future().share());
    sock->Connect(peer.host(), peer.port());
    ASSERT_TRUE(peer.Accept());
    peer.WriteAll(Pattern(100, 16));
    inside.get_future().wait();
    dropping.set_value();
    sock.reset();
    peer.WriteAll(Pattern(100, 17));
    EXPECT_TRUE(peer.ReadToEnd(5).empty());
}

// The handle dropped from inside the connection's own callback, on the I/O
// thread (run under AddressSanitizer): the callback that runs is not
// destroyed under it, and the socket closes.
TEST(TcpSock, AConnectionMayDropItsOwnHandleFromItsCallback) {
    struct Dropping : TcpSock {
        std::string last;
    };
    LoopbackPeer peer;
    std::promise<void> dropped;
    TcpSock::Handle<Dropping> sock = TcpSock::Make<Dropping>();
    sock->onReceived = [&sock, &dropped, self = sock.get()](const engine::Bytes& bytes, int32_t count) {
        self->last.assign(bytes.begin(), bytes.begin() + count);
        sock.reset();
        dropped.set_value();
    };
    sock->Connect(peer.host(), peer.port());
    ASSERT_TRUE(peer.Accept());
    peer.WriteAll(Pattern(100, 18));
    dropped.get_future().wait();
    EXPECT_EQ(sock, nullptr);
    EXPECT_TRUE(peer.ReadToEnd(5).empty());
}

} // namespace
} // namespace vela
