#include "game/Game/LobbyVisit.h"

#include "game/Game/GameConnection.h"

#include "framework/core/Scheduler.h"

#include "engine/core/Debug.h"
#include "engine/core/LogText.h"

#include <memory>

namespace game {

namespace {

constexpr const char* kChatLine = "chat;hello from the sample game";

struct Visit {
    vela::TcpSock::Handle<GameConnection> connection;
    std::function<void()> onDone;
    int32_t timeoutId = 0;
};

std::unique_ptr<Visit>& Current() {
    static std::unique_ptr<Visit> visit;
    return visit;
}

void End(const std::string& how) {
    auto& visit = Current();
    if (!visit) return;
    engine::Debug::Log("TheGame: lobby talk ended: " + how);
    vela::Scheduler::Remove(visit->timeoutId);
    visit->connection->Finish();
    // The callback is moved out and the visit cleared before it runs, so onDone finds no current
    // visit and may start another. A later End returns at the check above.
    auto onDone = std::move(visit->onDone);
    visit.reset();
    if (onDone) onDone();
}

void OnMessage(const std::string& message) {
    engine::Debug::Log("TheGame: lobby says \"" + engine::QuoteForLog(message) + "\"");
    auto& visit = Current();
    // rfind with position 0 can match only at the start, which makes it a prefix test.
    if (message.rfind("welcome;", 0) == 0) visit->connection->SendMessage(kChatLine);
    else if (message == kChatLine) End("chat echoed");
    else End("unexpected answer");
}

} // namespace

void LobbyVisit::Start(const std::string& address, const std::string& login, std::function<void()> onDone) {
    if (Current()) End("a new talk started");
    auto visit = std::make_unique<Visit>();
    visit->onDone = std::move(onDone);
    visit->connection = vela::TcpSock::Make<GameConnection>(OnMessage, [](const std::string& why) { End(why); });
    Current() = std::move(visit);
    engine::Debug::Log("TheGame: talking to the lobby at " + engine::QuoteForLog(address));
    Current()->timeoutId = vela::Scheduler::Timeout(engine::Action<>([] { End("no answer in time"); }), kTimeoutSeconds, true);
    Current()->connection->Open(address);
    Current()->connection->SendMessage(login);
}

} // namespace game
