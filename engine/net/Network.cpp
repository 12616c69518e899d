/*
 * Keeps the transport choice, both transports and the timing totals in one state object built on
 * first use. A transport is created when first asked for, and requests reach the chosen one
 * through transport(). The frame hook then calls Poll, which drives the transports and adds up the
 * time spent. No lock guards this state.
 */
#include "engine/net/Network.h"

#include "engine/core/Engine.h"
#include "engine/core/ThreadShutdown.h"
#include "engine/net/CurlTransport.h"
#include "engine/net/ScriptedTransport.h"

#include <chrono>
#include <memory>

namespace engine {

namespace {

struct NetworkState {
    WebTransportKind kind = WebTransportKind::Curl;
    // Null until first use and not reset here, so references handed out stay valid.
    std::unique_ptr<CurlTransport> curl;
    std::unique_ptr<ScriptedTransport> scripted;
    int hookId = 0;
    Network::Stats stats;
};

NetworkState& S() {
    static NetworkState* s = new NetworkState(); // outlives static destructors, like the engine
    return *s;
}

double Seconds(std::chrono::steady_clock::duration d) { return std::chrono::duration<double>(d).count(); }

} // namespace

WebTransportKind Network::transportKind() { return S().kind; }
void Network::SetTransportKind(WebTransportKind kind) { S().kind = kind; }

ScriptedTransport& Network::UseScriptedTransport() {
    S().kind = WebTransportKind::Scripted;
    return scriptedTransport();
}

WebTransport& Network::transport() {
    if (S().kind == WebTransportKind::Scripted) return scriptedTransport();
    return curlTransport();
}

CurlTransport& Network::curlTransport() {
    auto& s = S();
    // The shutdown step is registered before the transport exists, so its lambda tests the pointer
    // and returns false if construction threw.
    if (!s.curl) {
        // Stopped, not destroyed, at shutdown: requests still alive keep
        // their transport to abort on.
        detail::SetShutdownStep(ShutdownStep::NetworkThread, [] { return S().curl && S().curl->StopThread(); });
        s.curl = std::make_unique<CurlTransport>();
    }
    return *s.curl;
}

ScriptedTransport& Network::scriptedTransport() {
    auto& s = S();
    if (!s.scripted) s.scripted = std::make_unique<ScriptedTransport>();
    return *s.scripted;
}

void Network::Poll() {
    auto& s = S();
    const auto start = std::chrono::steady_clock::now();
    // Both are polled whatever the current kind, since a switch can leave transfers running on the
    // other one; idle or uncreated transports are skipped.
    if (s.curl && s.curl->activeCount() > 0) s.curl->Poll();
    if (s.scripted && s.scripted->activeCount() > 0) s.scripted->Poll();
    s.stats.pollSeconds += Seconds(std::chrono::steady_clock::now() - start);
    // Idle calls count too, so pollSeconds / polls averages over them.
    s.stats.polls++;
}

void Network::EnsureFrameHook() {
    auto& s = S();
    auto& engine = Engine::Instance();
    // A nonzero id alone proves nothing: the engine may have dropped its hooks since.
    if (s.hookId != 0 && engine.HasFrameHook(s.hookId)) return;
    s.hookId = engine.AddFrameHook(FramePhase::Network, [] { Network::Poll(); });
}

const Network::Stats& Network::stats() { return S().stats; }
void Network::ResetStats() { S().stats = Stats{}; }

namespace detail {

// Counts the main-thread time of starting transfers (see WebRequest::Send).
void AddStartTime(std::chrono::steady_clock::duration d) {
    S().stats.startSeconds += Seconds(d);
    S().stats.starts++;
}

} // namespace detail

} // namespace engine
