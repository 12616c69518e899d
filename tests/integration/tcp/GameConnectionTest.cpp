// The sample game's lobby connection against loopback peers, with the test
// standing in for the frame loop: each MainThreadQueue::RunPending is a frame.
#include "game/Game/GameConnection.h"

#include "engine/core/MainThreadQueue.h"
#include "tests/support/LoopbackPeer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace game {
namespace {

using vela::test::LoopbackPeer;

std::vector<uint8_t> Frame(const std::string& text) {
    const auto n = static_cast<uint32_t>(text.size());
    std::vector<uint8_t> frame(4 + text.size());
    frame[0] = uint8_t(n >> 24);
    frame[1] = uint8_t(n >> 16);
    frame[2] = uint8_t(n >> 8);
    frame[3] = uint8_t(n);
    std::copy(text.begin(), text.end(), frame.begin() + 4);
    return frame;
}

// A connection whose handlers record what reached the main thread.
struct Recorded {
    Recorded()
        : connection(vela::TcpSock::Make<GameConnection>([this](const std::string& m) { messages.push_back(m); },
                                                         [this](const std::string& why) { ended.push_back(why); })) {}

    // Runs frames until `done` holds, at most for 30 s of frames.
    template <class Pred>
    bool RunFramesUntil(Pred done) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            engine::MainThreadQueue::RunPending();
            std::this_thread::yield();
        }
        return true;
    }

    std::vector<std::string> messages;
    std::vector<std::string> ended;
    vela::TcpSock::Handle<GameConnection> connection;
};

TEST(GameConnection, AMessageOverTheLimitEndsTheConnectionAtOnce) {
    LoopbackPeer peer;
    Recorded r;
    r.connection->Open(peer.host() + ":" + std::to_string(peer.port()));
    ASSERT_TRUE(peer.Accept());
    std::vector<uint8_t> bytes = Frame("before");
    bytes.insert(bytes.end(), {0xff, 0xff, 0xff, 0xff, 'x'});
    peer.WriteAll(bytes);
    // No frame has run: the connection itself closes the socket.
    EXPECT_TRUE(peer.WaitForEnd(20)) << "the socket stayed open";
    ASSERT_TRUE(r.RunFramesUntil([&] { return !r.ended.empty(); }));
    EXPECT_EQ(r.messages, std::vector<std::string>{"before"});
    EXPECT_EQ(r.ended, std::vector<std::string>{"the server sent a message of 4294967295 bytes (the limit is 65536)"});
}

// A server that sends faster than the frames take: what waits for the main
// thread stays bounded, a frame takes a bounded number of messages, the
// engine's queue holds one piece of work for the connection, and every
// message still arrives once, in order.
TEST(GameConnection, AFloodWaitsForTheFramesThatTakeIt) {
    LoopbackPeer peer;
    Recorded r;
    r.connection->Open(peer.host() + ":" + std::to_string(peer.port()));
    ASSERT_TRUE(peer.Accept());
    // Far more than the kernel's buffers on both sides hold.
    constexpr int kMessages = 1'000'000;
    std::thread writer([&] {
        std::vector<uint8_t> batch;
        for (int i = 0; i < kMessages; ++i) {
            const std::vector<uint8_t> f = Frame("message " + std::to_string(i));
            batch.insert(batch.end(), f.begin(), f.end());
            if (batch.size() >= 1 << 20 || i + 1 == kMessages) peer.WriteAll(std::exchange(batch, {}));
        }
    });
    // A 64 KiB receive can add its messages to a full inbox before reading stops.
    const size_t mostHeld = GameConnection::kMaxHeldMessages + 65536 / 4;
    size_t peakHeld = 0, peakQueued = 0, mostInAFrame = 0;
    int next = 0;
    bool inOrder = true;
    const bool all = r.RunFramesUntil([&] {
        peakHeld = std::max(peakHeld, r.connection->heldMessages());
        peakQueued = std::max(peakQueued, engine::MainThreadQueue::pendingCount());
        mostInAFrame = std::max(mostInAFrame, r.messages.size());
        for (const std::string& m : r.messages) inOrder = inOrder && m == "message " + std::to_string(next++);
        r.messages.clear();
        return next == kMessages || !r.ended.empty();
    });
    writer.join();
    EXPECT_TRUE(all) << next << " of " << kMessages << " arrived";
    EXPECT_TRUE(r.ended.empty()) << r.ended.front();
    EXPECT_TRUE(inOrder);
    EXPECT_LE(peakHeld, mostHeld);
    EXPECT_LE(peakQueued, 1u);
    EXPECT_LE(mostInAFrame, GameConnection::kMessagesPerFrame);
}

// A server that never reads what the game sends: once the unsent bytes pass
// their bound the connection ends, and says why.
TEST(GameConnection, AServerThatDoesNotReadEndsTheConnection) {
    LoopbackPeer peer(LoopbackPeer::Family::IPv4, 4096);
    Recorded r;
    r.connection->Open(peer.host() + ":" + std::to_string(peer.port()));
    ASSERT_TRUE(peer.Accept());
    const std::string big(GameConnection::kMaxMessage, 'x');
    // Far more than the bound and the kernel's buffers together.
    for (int i = 0; i < 2000 && r.ended.empty(); ++i) {
        r.connection->SendMessage(big);
        engine::MainThreadQueue::RunPending();
    }
    ASSERT_TRUE(r.RunFramesUntil([&] { return !r.ended.empty(); }));
    ASSERT_EQ(r.ended.size(), 1u);
    EXPECT_NE(r.ended[0].find("the peer does not take what is sent"), std::string::npos) << r.ended[0];
    EXPECT_NE(r.ended[0].find("bound of 1048576 bytes"), std::string::npos) << r.ended[0];
    EXPECT_TRUE(peer.WaitForEnd(20));
}

} // namespace
} // namespace game
