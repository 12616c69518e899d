#pragma once
// The engine's network setting: which transport new web requests use, and
// the frame hook that drives the transports once per frame (the network
// phase of Engine::Tick). The player always uses libcurl; unit tests switch
// to the scripted transport, whose answers play out on the engine's clock.
//
//   auto& net = engine::Network::UseScriptedTransport();
//   net.Respond("http://cdn/a.bin", engine::ScriptedResponse::Ok("abc"));
#include <cstdint>

namespace engine {

class WebTransport;
class CurlTransport;
class ScriptedTransport;

enum class WebTransportKind { Curl, Scripted };

class Network {
public:
    static WebTransportKind transportKind();
    // Requests already running stay on the transport they started on.
    static void SetTransportKind(WebTransportKind kind);
    // Switches to the scripted transport and returns it.
    static ScriptedTransport& UseScriptedTransport();

    static WebTransport& transport();
    static CurlTransport& curlTransport();
    static ScriptedTransport& scriptedTransport();

    // Drives every transport once. The frame loop calls it; tools that run
    // without a frame loop call MainThreadQueue::RunPending and then this
    // (the libcurl transport's ended transfers arrive through the queue).
    static void Poll();
    // Registers the frame hook if the engine does not have it (again after
    // Engine::Reset). Sending a request does this.
    static void EnsureFrameHook();

    // Main-thread time spent in the transports, for benchmarks.
    struct Stats {
        double pollSeconds = 0;
        int64_t polls = 0;
        double startSeconds = 0;
        int64_t starts = 0;
    };
    static const Stats& stats();
    static void ResetStats();
};

} // namespace engine
